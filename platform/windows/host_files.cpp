// The host files on Windows, for now without a file system: every operation is refused
// with access denied (5), so that the programs start, show their screens and report a file
// they cannot open. The program's own path comes from GetModuleFileNameW, as UTF-8.
#include <windows.h>

#include "platform/host_files.h"

namespace host {

namespace {

constexpr int ACCESS_DENIED = 5;

}  // namespace

int dos_error(int, const std::string&) { return ACCESS_DENIED; }
Answer<FileInfo> info_of(const std::string&, bool) { return {{}, ACCESS_DENIED}; }
Answer<FileInfo> info_of(int) { return {{}, ACCESS_DENIED}; }
Answer<std::vector<std::string>> names_in(const std::string&) { return {{}, ACCESS_DENIED}; }
Answer<Opened> open_existing(const std::string&, bool) { return {{}, ACCESS_DENIED}; }
Answer<Opened> create_or_truncate(const std::string&, bool) { return {{}, ACCESS_DENIED}; }
int close_file(int) { return 0; }
Answer<std::size_t> read_at(int, void*, std::size_t, std::int64_t) { return {0, ACCESS_DENIED}; }
Answer<std::size_t> write_at(int, const void*, std::size_t, std::int64_t) {
  return {0, ACCESS_DENIED};
}
Answer<int> duplicate_stream(int) { return {-1, ACCESS_DENIED}; }
Answer<std::size_t> read_stream(int, void*, std::size_t, void (*)()) { return {0, ACCESS_DENIED}; }
Answer<std::size_t> write_stream(int, const void*, std::size_t, void (*)()) {
  return {0, ACCESS_DENIED};
}
int sync_file(int) { return ACCESS_DENIED; }
int sync_directory(const std::string&) { return ACCESS_DENIED; }
int set_modified(int, const timespec&) { return ACCESS_DENIED; }
int copy_owner_and_mode(int, const FileInfo&) { return ACCESS_DENIED; }
int remove_name(const std::string&) { return ACCESS_DENIED; }
int rename_no_replace(const std::string&, const std::string&) { return ACCESS_DENIED; }
int rename_over(const std::string&, const std::string&) { return ACCESS_DENIED; }
Answer<PrivateCopy> make_private_copy(const std::string&, const std::string&) {
  return {{}, ACCESS_DENIED};
}
int name_private_copy(int, const std::string&) { return ACCESS_DENIED; }
int may_write_in(const std::string&) { return ACCESS_DENIED; }
bool remove_if_unlocked(const std::string&) { return false; }
bool process_exists(pid_t) { return false; }
std::string link_target(const std::string&) { return {}; }

std::string own_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace host
