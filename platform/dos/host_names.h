// DOS names are code page 437 bytes; host names in a UTF-8 locale are UTF-8. This is the one
// place where the two are translated into each other: a DOS name's components on their way
// to the host (for lookups and for the names of new files), and the host path that the
// program's own name comes from on its way to the screen. Outside a UTF-8 locale, and for
// ASCII names, nothing changes: bytes stay bytes. Defined by the host
// (platform/posix/host_names.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Are host names taken as UTF-8? The user's locale decides (its character set, as LC_ALL,
// LC_CTYPE or LANG give it), asked once.
bool host_names_are_utf8();

// The host spellings that one component of a DOS name may stand for, in the order a lookup
// tries them; a new file is made under the first. In a UTF-8 locale: the component's letters
// in UTF-8 first, then its bytes as they are (a host name that is not UTF-8 is still found
// byte for byte). A component that is already UTF-8 with a letter code page 437 lacks is a
// host name that came in untranslated (see dos_name_of_host_path): it comes first as it is.
std::vector<std::string> host_spellings(std::string_view dos_component);

// A host path as a DOS name: in a UTF-8 locale each component whose letters all have a code
// page 437 byte becomes those bytes; any other component stays byte for byte.
std::string dos_name_of_host_path(std::string_view host_path);

}  // namespace dos
