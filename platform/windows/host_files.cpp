// The host side of the DOS files on Windows: the wide Win32 file calls, each answering a
// DOS error code through the one table (host_errors.cpp). Files are opened sharing read,
// write and delete with other programs, as DOS's compatibility mode let every program in;
// only devices, pipes and directories are refused as files.
#include "platform/dos/host_files.h"

#include <windows.h>

#include <algorithm>
#include <functional>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_paths.h"
#include "platform/pc/file_seams.h"
#include "platform/pc/process_guard.h"
#include "platform/testing/seams.h"
#include "platform/windows/host_seam.h"
#include "platform/windows/win_handles.h"

namespace host {

namespace {

using dos::ACCESS_DENIED;
using dos::FILE_NOT_FOUND;
using dos::INVALID_HANDLE;
using windows::handle_of;
using windows::wide_of;

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most that one ReadFile or WriteFile is asked to move.
constexpr std::size_t CALL_BYTES_MAX = 1u << 30;

// What a test put between the files and the disk (platform/testing/seams.h): the seams of
// every host (platform/pc/file_seams.h).
namespace file_seams = platform::file_seams;

// A flush that worked: the path, the attributes and the time of last write then.
void note_synced(const std::string& path, HANDLE handle) {
  if (!file_seams::syncs_recorded()) return;
  test_seams::SyncedFile file{path, 0, 0};
  BY_HANDLE_FILE_INFORMATION about{};
  if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &about)) {
    file.mode = about.dwFileAttributes;
    file.modified_s = windows::timespec_of(about.ftLastWriteTime).tv_sec;
  }
  file_seams::note_synced(file);
}

int last_error() { return dos_error(static_cast<int>(GetLastError()), {}); }

bool disk_full(DWORD err) {
  return err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL || err == ERROR_FILE_TOO_LARGE;
}

// A name that no UTF-16 name can be (bytes that were no letters) is a file that is not
// there.
HANDLE open_handle(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                   DWORD flags) {
  const std::optional<std::wstring> wide = wide_of(path);
  if (!wide) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide->c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool is_symlink(HANDLE handle, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
         tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

Answer<Opened> adopt_regular(HANDLE handle, const std::string& path) {
  const int fd = windows::adopt(handle, path);
  const Answer<FileInfo> opened = info_of(fd);
  if (opened.error != 0 || !opened.value.regular) {
    CloseHandle(windows::release(fd));
    return {{}, ACCESS_DENIED};
  }
  return {{fd, opened.value, false}, 0};
}

// Whether a file is the one this program runs from.
bool is_own_program(const FileInfo& file) {
  const std::string own = windows::own_program_path();
  if (own.empty()) return false;
  const Answer<FileInfo> program = info_of(own);
  return program.error == 0 && program.value.same_file(file);
}

}  // namespace

Answer<FileInfo> info_of(const std::string& path, bool follow_links) {
  if (windows::injected_fault() != 0) return {{}, last_error()};
  // Attributes only: asks no access that another program's sharing could refuse.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE handle = open_handle(path, FILE_READ_ATTRIBUTES, SHARE_ALL, OPEN_EXISTING, flags);
  if (handle == INVALID_HANDLE_VALUE) return {{}, last_error()};
  const int fd = windows::adopt(handle, path);
  Answer<FileInfo> info = info_of(fd);
  CloseHandle(windows::release(fd));
  return info;
}

Answer<FileInfo> info_of(int fd) {
  if (windows::injected_fault() != 0) return {{}, last_error()};
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return {{}, INVALID_HANDLE};
  Answer<FileInfo> answer;
  // A console, a printer or a pipe is no file: no error, but nothing regular either.
  if (GetFileType(handle) != FILE_TYPE_DISK) return answer;
  BY_HANDLE_FILE_INFORMATION about{};
  if (!GetFileInformationByHandle(handle, &about)) return {{}, last_error()};
  FileInfo& info = answer.value;
  info.directory = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.symlink = is_symlink(handle, about.dwFileAttributes);
  info.regular = !info.directory && !info.symlink;
  info.any_write_bit = (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  info.mode = about.dwFileAttributes;
  info.device = about.dwVolumeSerialNumber;
  info.inode = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  info.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) |
                                        about.nFileSizeLow);
  info.modified = windows::timespec_of(about.ftLastWriteTime);
  return answer;
}

Answer<std::vector<std::string>> names_in(const std::string& dir) {
  if (windows::injected_fault() != 0) return {{}, last_error()};
  const std::optional<std::wstring> pattern = wide_of(join_path(dir.empty() ? "." : dir, "*"));
  if (!pattern) return {{}, dos::PATH_NOT_FOUND};
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's empty root has not even "." to give.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return {};
    return {{}, last_error()};
  }
  Answer<std::vector<std::string>> names;
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") names.value.push_back(windows::utf8_of(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

Answer<Opened> open_existing(const std::string& path, bool for_writing) {
  // Looked at before the open, so that a device or a pipe is never opened at all.
  const Answer<FileInfo> before = info_of(path);
  if (before.error != 0) return {{}, before.error};
  if (!before.value.regular) return {{}, ACCESS_DENIED};
  // A read waits out another update's moment (a write meeting the running program would
  // wait for nothing: the loader holds it for the run).
  windows::before_open(path);
  if (windows::injected_fault() != 0) return {{}, last_error()};
  const auto attempt = [&] {
    const HANDLE opened = open_handle(path, GENERIC_READ | (for_writing ? GENERIC_WRITE : 0),
                                      SHARE_ALL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    return opened == INVALID_HANDLE_VALUE ? nullptr : opened;
  };
  HANDLE handle = for_writing ? attempt() : windows::retried_while_shared(attempt);
  if (handle == nullptr) handle = INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    Answer<Opened> refused;
    // The loader keeps a running program's file from being written; the program's own
    // file is then updated through a private copy. Any other program's held file is
    // only access denied.
    refused.value.running_program =
        for_writing && err == ERROR_SHARING_VIOLATION && is_own_program(before.value);
    refused.value.info = before.value;
    refused.error = dos_error(static_cast<int>(err), path);
    return refused;
  }
  return adopt_regular(handle, path);
}

Answer<Opened> create_or_truncate(const std::string& path, bool for_reading_too) {
  const Answer<FileInfo> there = info_of(path, false);
  if (there.error == 0 && (!there.value.regular || !there.value.any_write_bit)) {
    return {{}, ACCESS_DENIED};  // a link, directory, device or read-only file
  }
  windows::before_create(path);
  if (windows::injected_fault() != 0) return {{}, last_error()};
  const HANDLE handle =
      open_handle(path, GENERIC_WRITE | (for_reading_too ? GENERIC_READ : 0),
                  FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return {{}, last_error()};
  return adopt_regular(handle, path);
}

Answer<Opened> create_new(const std::string& path, bool for_reading_too) {
  windows::before_create(path);
  if (windows::injected_fault() != 0) return {{}, last_error()};
  const HANDLE handle =
      open_handle(path, GENERIC_WRITE | (for_reading_too ? GENERIC_READ : 0),
                  FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return {{}, last_error()};
  return adopt_regular(handle, path);
}

// A close that fails has still let the handle go.
int close_file(int fd) {
  const int fault = windows::injected_fault();
  const HANDLE handle = windows::release(fd);
  if (handle == INVALID_HANDLE_VALUE) return INVALID_HANDLE;
  if (!CloseHandle(handle)) return last_error();
  return fault != 0 ? dos_error(fault, {}) : 0;
}

Answer<int> duplicate_stream(int stream_fd) {
  // A stream that was closed at the start is the null device: nothing would arrive.
  if (platform::standard_stream_was_closed(stream_fd)) return {-1, INVALID_HANDLE};
  const DWORD which = stream_fd == 0 ? STD_INPUT_HANDLE
                      : stream_fd == 1 ? STD_OUTPUT_HANDLE
                                       : STD_ERROR_HANDLE;
  const HANDLE stream = GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return {-1, INVALID_HANDLE};
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), stream, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return {-1, last_error()};
  }
  return {windows::adopt(copy, {}), 0};
}

// A pipe whose writer is gone has ended; a read cancelled by Ctrl-C or Ctrl-Break is the
// break's to handle.
Answer<std::size_t> read_stream(int fd, void* data, std::size_t size, void (*on_interrupt)()) {
  const HANDLE handle = handle_of(fd);
  char* bytes = static_cast<char*>(data);
  Answer<std::size_t> done;
  while (done.value < size) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(size - done.value, CALL_BYTES_MAX));
    if (!ReadFile(handle, bytes + done.value, wanted, &got, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) break;
      if (err == ERROR_OPERATION_ABORTED) {
        on_interrupt();
        continue;
      }
      done.error = dos_error(static_cast<int>(err), {});
      break;
    }
    if (got == 0) break;
    done.value += got;
  }
  return done;
}

Answer<std::size_t> write_stream(int fd, const void* data, std::size_t size,
                                 void (*on_interrupt)()) {
  const HANDLE handle = handle_of(fd);
  const char* bytes = static_cast<const char*>(data);
  Answer<std::size_t> done;
  while (done.value < size) {
    DWORD put = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(size - done.value, CALL_BYTES_MAX));
    if (!WriteFile(handle, bytes + done.value, wanted, &put, nullptr)) {
      const DWORD err = GetLastError();
      if (err == ERROR_OPERATION_ABORTED) {
        on_interrupt();
        continue;
      }
      if (!disk_full(err)) done.error = dos_error(static_cast<int>(err), {});
      break;
    }
    if (put == 0) break;
    done.value += put;
  }
  return done;
}

namespace {

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED where{};
  const auto bits = static_cast<std::uint64_t>(offset);
  where.Offset = static_cast<DWORD>(bits & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(bits >> 32);
  return where;
}

}  // namespace

Answer<std::size_t> read_at(int fd, void* data, std::size_t size, std::int64_t offset) {
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return {0, INVALID_HANDLE};
  const int fault = windows::injected_fault(true);
  if (fault > 0) return {0, dos_error(fault, {})};
  if (fault == windows::SHORT_TRANSFER) size /= 2;
  char* bytes = static_cast<char*>(data);
  Answer<std::size_t> done;
  while (done.value < size) {
    OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(done.value));
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min(size - done.value, CALL_BYTES_MAX));
    if (!ReadFile(handle, bytes + done.value, wanted, &got, &where)) {
      const DWORD err = GetLastError();
      if (err != ERROR_HANDLE_EOF) done.error = dos_error(static_cast<int>(err), {});
      break;
    }
    if (got == 0) break;
    done.value += got;
  }
  return done;
}

Answer<std::size_t> write_at(int fd, const void* data, std::size_t size, std::int64_t offset) {
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) return {0, INVALID_HANDLE};
  const int fault = windows::injected_fault(true);
  if (fault != 0 && disk_full(static_cast<DWORD>(fault))) return {0, 0};  // nothing goes
  if (fault > 0) return {0, dos_error(fault, {})};
  if (fault == windows::SHORT_TRANSFER) size /= 2;
  const char* bytes = static_cast<const char*>(data);
  Answer<std::size_t> done;
  while (done.value < size) {
    std::size_t chunk = std::min(size - done.value, CALL_BYTES_MAX);
    file_seams::State* seam = file_seams::state();
    const bool limited = seam != nullptr && seam->disk_space_left >= 0;
    if (limited) {
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(seam->disk_space_left));
      if (chunk == 0) break;
    }
    OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(done.value));
    DWORD put = 0;
    if (!WriteFile(handle, bytes + done.value, static_cast<DWORD>(chunk), &put, &where)) {
      const DWORD err = GetLastError();
      if (!disk_full(err)) done.error = dos_error(static_cast<int>(err), {});
      break;
    }
    if (put == 0) break;
    done.value += put;
    if (limited) seam->disk_space_left -= put;
  }
  return done;
}

// Windows copies from handle to handle only by reads and writes; pieces of 1 MiB, since
// each call is a trip into the system (and under wine through its server).
Answer<Copied> copy_all(int from_fd, int to_fd) {
  constexpr std::size_t PIECE_BYTES = 1 << 20;
  std::vector<char> piece(PIECE_BYTES);
  Answer<Copied> copied;
  const int fault = windows::injected_fault(true);
  if (fault == windows::SHORT_TRANSFER || (fault > 0 && disk_full(static_cast<DWORD>(fault)))) {
    return copied;  // not whole
  }
  if (fault > 0) return {copied.value, dos_error(fault, {})};
  for (;;) {
    const Answer<std::size_t> got = read_at(from_fd, piece.data(), piece.size(), copied.value.bytes);
    if (got.error != 0) return {copied.value, got.error};
    if (got.value == 0) break;
    const Answer<std::size_t> put = write_at(to_fd, piece.data(), got.value, copied.value.bytes);
    copied.value.bytes += static_cast<std::int64_t>(put.value);
    if (put.error != 0) return {copied.value, put.error};
    if (put.value < got.value) return copied;  // the disk is full
  }
  copied.value.whole = true;
  return copied;
}

int sync_file(int fd) {
  if (windows::injected_fault() != 0) return last_error();
  if (!FlushFileBuffers(handle_of(fd))) return last_error();
  note_synced(windows::path_of(fd), handle_of(fd));
  return 0;
}

// Windows gives a program no flush of a directory's entries: a file's flush writes its
// own record with it, and the renames that matter are made write-through.
int sync_directory(const std::string& dir) {
  if (const int error = windows::directory_sync_error(); error != 0) return error;
  if (windows::injected_fault() != 0) return last_error();
  note_synced(dir, INVALID_HANDLE_VALUE);
  return 0;
}

int set_modified(int fd, const timespec& when) {
  if (windows::injected_fault() != 0) return last_error();
  const FILETIME time = windows::filetime_of(when);
  return SetFileTime(handle_of(fd), nullptr, nullptr, &time) ? 0 : last_error();
}

// Windows files have no owner or mode bits here: what travels is the attributes a user
// sees (hidden, system, archive). The read-only one never does: such a file is refused
// before it is written.
int copy_owner_and_mode(int fd, const FileInfo& from) {
  if (windows::injected_fault() != 0) return last_error();
  constexpr DWORD CARRIED = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};
  const DWORD carried = from.mode & CARRIED;
  basic.FileAttributes = carried != 0 ? carried : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle_of(fd), FileBasicInfo, &basic, sizeof basic)
             ? 0
             : last_error();
}

int remove_name(const std::string& path) {
  if (windows::injected_fault() != 0) return last_error();
  const std::optional<std::wstring> wide = wide_of(path);
  if (!wide) return FILE_NOT_FOUND;
  return DeleteFileW(wide->c_str()) ? 0 : last_error();
}

int rename_no_replace(const std::string& from, const std::string& to) {
  if (windows::injected_fault() != 0) return last_error();
  const std::optional<std::wstring> wide_from = wide_of(from);
  const std::optional<std::wstring> wide_to = wide_of(to);
  if (!wide_from) return FILE_NOT_FOUND;
  if (!wide_to) return dos::PATH_NOT_FOUND;
  return MoveFileExW(wide_from->c_str(), wide_to->c_str(), 0) ? 0 : last_error();
}

int rename_over(const std::string& from, const std::string& to) {
  if (windows::injected_fault() != 0) return last_error();
  const std::optional<std::wstring> wide_from = wide_of(from);
  const std::optional<std::wstring> wide_to = wide_of(to);
  if (!wide_from) return FILE_NOT_FOUND;
  if (!wide_to) return dos::PATH_NOT_FOUND;
  return MoveFileExW(wide_from->c_str(), wide_to->c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : last_error();
}

bool process_exists(pid_t pid) {
  if (pid <= 0) return false;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

pid_t current_process_id() { return static_cast<pid_t>(GetCurrentProcessId()); }

int windows::injected_fault(bool transfers) {
  const std::optional<test_seams::Fault> fault = file_seams::next_call_fault(transfers);
  if (!fault) return 0;
  DWORD error = 0;
  switch (*fault) {
    case test_seams::Fault::disk_full:
      error = ERROR_DISK_FULL;
      break;
    case test_seams::Fault::io_error:
      error = ERROR_GEN_FAILURE;
      break;
    case test_seams::Fault::short_transfer:
      return transfers ? SHORT_TRANSFER : 0;
  }
  SetLastError(error);
  return static_cast<int>(error);
}

void windows::before_create(const std::string& path) { file_seams::before_create(path); }

void windows::before_open(const std::string& path) { file_seams::before_open(path); }

int windows::directory_sync_error() {
  const file_seams::State* seam = file_seams::state();
  return seam != nullptr ? seam->directory_sync_error : 0;
}

}  // namespace host

// Windows has no unnamed files: every copy is named from the start.
void test_seams::set_unnamed_copies(bool) {}
