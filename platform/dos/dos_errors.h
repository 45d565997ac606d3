// The DOS error codes and the run time's own codes, in one place for the host layer that
// translates host errors into them and the DOS files that report them.
#pragma once

namespace dos {

// DOS error codes and the run time's own codes, as the I/O result gives them.
constexpr int FILE_NOT_FOUND = 2;
constexpr int PATH_NOT_FOUND = 3;
constexpr int TOO_MANY_OPEN_FILES = 4;
constexpr int ACCESS_DENIED = 5;
constexpr int INVALID_HANDLE = 6;      // dos_error for the date and time of a closed file
constexpr int INVALID_DRIVE = 15;
constexpr int NOT_SAME_DEVICE = 17;
constexpr int DISK_WRITE_ERROR = 101;  // short write where no count is taken
constexpr int FILE_NOT_ASSIGNED = 102;
constexpr int FILE_NOT_OPEN = 103;
constexpr int FILE_NOT_OPEN_FOR_INPUT = 104;
constexpr int FILE_NOT_OPEN_FOR_OUTPUT = 105;
constexpr int WRITE_PROTECTED = 150;   // critical error 0 + 150
constexpr int DRIVE_NOT_READY = 152;   // critical error 2 + 150
constexpr int GENERAL_FAILURE = 162;   // critical error 12 + 150

// Whether a code says that the system could not do the work whatever the file (no
// descriptor left, a write-protected disk): reported as what it is, never as a file that
// is missing.
constexpr bool is_system_failure(int code) {
  return code == TOO_MANY_OPEN_FILES || code == WRITE_PROTECTED;
}

}  // namespace dos
