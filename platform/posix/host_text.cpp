// The host's text on POSIX: UTF-8 when the user's locale says so (its character set, as
// LC_ALL, LC_CTYPE or LANG give it). Read without touching the program's own locale.
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/pc/cp437.h"

namespace platform {

bool host_text_is_utf8() {
  const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, user);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  freelocale(user);
  return utf8;
}

}  // namespace platform
