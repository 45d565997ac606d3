// The descriptor table of the Windows host and its UTF-8 to UTF-16 conversion (see
// win_handles.h).
#include "platform/windows/win_handles.h"

#include <vector>

namespace host::windows {

namespace {

// A slot holding INVALID_HANDLE_VALUE is free, so the handle alone tells whether a descriptor is
// open.
struct Entry {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;
};

// Descriptors 0 to 2 stay unused, so that no descriptor of a file looks like a standard
// stream's.
constexpr int FIRST_FD = 3;
// Descriptor fd lives at index fd - FIRST_FD. Slots are emptied but never erased, so the other
// descriptors keep their numbers.
std::vector<Entry> table;

// The pointer holds only until adopt next grows the table, which may move the entries.
Entry* entry_of(int fd) {
  if (fd < FIRST_FD || static_cast<std::size_t>(fd - FIRST_FD) >= table.size()) return nullptr;
  Entry& entry = table[static_cast<std::size_t>(fd - FIRST_FD)];
  return entry.handle == INVALID_HANDLE_VALUE ? nullptr : &entry;
}

// The seconds from 1601-01-01 to 1970-01-01, and FILETIME's units in a second.
constexpr std::int64_t EPOCH_DIFFERENCE_S = 11644473600LL;
constexpr std::int64_t FILETIME_UNITS_PER_S = 10000000LL;

}  // namespace

// The lowest free slot is reused first: with 3, 4 and 5 open, releasing 4 makes the next adopt
// return 4.
int adopt(HANDLE handle, std::string path) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].handle == INVALID_HANDLE_VALUE) {
      table[i] = {handle, std::move(path)};
      return FIRST_FD + static_cast<int>(i);
    }
  }
  table.push_back({handle, std::move(path)});
  return FIRST_FD + static_cast<int>(table.size() - 1);
}

HANDLE handle_of(int fd) {
  const Entry* entry = entry_of(fd);
  return entry == nullptr ? INVALID_HANDLE_VALUE : entry->handle;
}

// The reference points into the table: copy the path if it is needed past the next adopt or
// release.
const std::string& path_of(int fd) {
  static const std::string none;
  const Entry* entry = entry_of(fd);
  return entry == nullptr ? none : entry->path;
}

// Frees the slot without closing the handle: closing it falls to the caller, as in
// CloseHandle(release(fd)).
HANDLE release(int fd) {
  Entry* entry = entry_of(fd);
  if (entry == nullptr) return INVALID_HANDLE_VALUE;
  const HANDLE handle = entry->handle;
  *entry = {};
  return handle;
}

std::optional<std::wstring> wide_of(std::string_view utf8) {
  // MultiByteToWideChar fails on a length of 0, so empty text is answered before it is called.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int wide_size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), wide_size);
  // A NUL inside would cut the name short at the system call: no such name exists.
  if (wide.find(L'\0') != std::wstring::npos) return std::nullopt;
  return wide;
}

std::string utf8_of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // With no flags set, an unpaired surrogate becomes U+FFFD instead of failing, so such a name
  // does not convert back to itself.
  const int utf8_size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (utf8_size <= 0) return {};
  std::string utf8(static_cast<std::size_t>(utf8_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), utf8_size, nullptr, nullptr);
  return utf8;
}

std::string own_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A path that does not fit is cut and n equals the buffer size, so only a smaller n is a whole
    // path; otherwise the buffer doubles, 260 to 520 and on.
    if (n < path.size()) {
      path.resize(n);
      return utf8_of(path);
    }
    path.resize(path.size() * 2);
  }
}

timespec timespec_of(const FILETIME& time) {
  const std::int64_t units =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime);
  timespec out{};
  // Dividing before the epoch is subtracted keeps tv_nsec from going negative for times before
  // 1970. 116444736005000000 units give tv_sec 0 and tv_nsec 500000000.
  out.tv_sec = static_cast<time_t>(units / FILETIME_UNITS_PER_S - EPOCH_DIFFERENCE_S);
  out.tv_nsec = static_cast<long>(units % FILETIME_UNITS_PER_S) * 100;
  return out;
}

FILETIME filetime_of(const timespec& time) {
  const std::int64_t units =
      (static_cast<std::int64_t>(time.tv_sec) + EPOCH_DIFFERENCE_S) * FILETIME_UNITS_PER_S +
      time.tv_nsec / 100;
  // FILETIME starts at 1601, so an earlier time becomes 0 instead of wrapping to a huge unsigned
  // value.
  const auto bits = static_cast<std::uint64_t>(units < 0 ? 0 : units);
  return FILETIME{static_cast<DWORD>(bits & 0xFFFFFFFFu), static_cast<DWORD>(bits >> 32)};
}

}  // namespace host::windows
