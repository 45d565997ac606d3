// The user's character set on POSIX: the program's current locale (set from the
// environment at start), as nl_langinfo names it.
#include "platform/text_locale.h"

#include <langinfo.h>

#include <cstring>

namespace platform {

bool text_locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace platform
