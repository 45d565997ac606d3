// The host's text on Linux: UTF-8 when the character set of the locale in effect says so
// (LC_CTYPE as the program set it, or as the thread set it for the moment with uselocale).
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

}  // namespace platform
