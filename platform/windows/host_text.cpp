// The user's character set on Windows: the console's output code page. Text for standard
// output and error is UTF-8 where that page is UTF-8 (65001), ASCII look-alikes elsewhere.
#include <windows.h>

#include "platform/pc/cp437.h"

namespace platform {

bool host_text_is_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

}  // namespace platform
