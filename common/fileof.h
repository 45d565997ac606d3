// The existence test both programs use: can the named file be opened for reading and
// writing? False for an empty name, a missing, read-only or locked file, a directory, an
// invalid name or any other open error. Leaves no I/O result pending.
#pragma once

#include <string_view>

namespace common {

bool can_open_read_write(std::string_view pathname);
// The same test, answering the I/O result of the open and close: 0 where it can be opened.
int open_read_write_result(std::string_view pathname);

}  // namespace common
