// zxxfer --show FILE: where a menu program file holds its configuration block, read only.
#pragma once

#include <string_view>

namespace upgrade {

// Prints the block's byte position, its tag and banner, and the file's size and date and
// time; ends with exit code 0, or 7 with "no configuration block" on standard error.
[[noreturn]] void show_block(std::string_view file_name);

}  // namespace upgrade
