// The host's text on Linux: UTF-8 when the character set of the locale in effect says so
// (LC_CTYPE as the program set it, or as the thread set it for the moment with uselocale),
// written to the standard streams as those bytes.
#include <langinfo.h>

#include <cstring>

#include "platform/pc/cp437.h"

namespace platform {

bool host_text_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

TextEncoding argument_encoding() { return TextEncoding::Locale; }

void take_host_arguments(int&, char**&) {}

bool write_host_line(std::FILE* stream, std::string_view cp437, AsciiKept kept) {
  const std::string text = cp437_to_text(cp437, host_text_is_utf8(), kept) + "\n";
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace platform
