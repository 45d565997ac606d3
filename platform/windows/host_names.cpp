// DOS names and host names on Windows, for now byte for byte: a DOS component is looked up
// and made as it is spelt, and a host path is shown as it is.
#include "platform/host_names.h"

namespace dos {

bool host_names_are_utf8() { return false; }

std::vector<std::string> host_spellings(std::string_view dos_component) {
  return {std::string(dos_component)};
}

std::string dos_name_of_host_path(std::string_view host_path) { return std::string(host_path); }

}  // namespace dos
