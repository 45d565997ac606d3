// Which character set the user's text is shown in: UTF-8, or a set where code page 437's
// glyphs outside ASCII become ASCII look-alikes. Each host answers it its own way (the
// locale on POSIX, the console's output code page on Windows).
#pragma once

namespace platform {

// True when text for the user (standard output and error) is shown as UTF-8.
bool text_locale_is_utf8();

}  // namespace platform
