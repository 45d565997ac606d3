// The Windows console presenter: the screen memory on a console screen buffer of the
// program's own, the keys from the console's input records. The user's console comes back
// at the end as it was: its active screen buffer (with its size and cursor), the input
// modes and the title.
#pragma once

#include <memory>
#include <string>

#include "platform/pc/presenter.h"

namespace platform::windows_console {

// The presenter on this process's console; nullptr when standard input or output is no
// console. The user's console is taken at once. title: the console's title where the
// screen's row 1 is not shown; empty, that row's text.
std::unique_ptr<Presenter> make_console_presenter(const std::wstring& title = {});

}  // namespace platform::windows_console
