// What the Windows host files share: the descriptors that the DOS files hold (small ints,
// as on Linux) and the HANDLEs behind them, and the one conversion of host paths between
// the UTF-8 of these strings and the UTF-16 of the wide Win32 calls. Not for the DOS units.
#pragma once

#include <time.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::windows {

// A new descriptor for an open handle; path is kept for the record of flushes.
int adopt(HANDLE handle, std::string path);
// The handle behind a descriptor, INVALID_HANDLE_VALUE when it holds none.
HANDLE handle_of(int fd);
// The path a descriptor was opened by.
const std::string& path_of(int fd);
// Gives the descriptor up and answers its handle, which the caller then owns.
HANDLE release(int fd);

// A host path in UTF-16, or nothing when it is not well-formed UTF-8 (a DOS name's bytes
// that were no letters: no Windows name can hold them).
std::optional<std::wstring> wide_of(std::string_view utf8);
std::string utf8_of(std::wstring_view wide);

// Another viewer's update holds the program file without sharing for a moment (its copy,
// in the program's place, until its close): attempt() is tried again while it fails with a
// sharing violation, for at most SHARING_WAIT_MS. Answers attempt()'s last answer, with
// the last error as it left it.
constexpr unsigned SHARING_WAIT_MS = 3000;
template <class Attempt>
auto retried_while_shared(Attempt attempt) {
  const ULONGLONG until = GetTickCount64() + SHARING_WAIT_MS;
  for (;;) {
    auto answer = attempt();
    if (answer || GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount64() >= until) {
      return answer;
    }
    Sleep(10);
  }
}

// The full path of the program's own file, from GetModuleFileNameW; empty when it cannot
// be read.
std::string own_program_path();

// FILETIME (100 ns since 1601) and seconds and nanoseconds since 1970.
timespec timespec_of(const FILETIME& time);
FILETIME filetime_of(const timespec& time);

}  // namespace host::windows
