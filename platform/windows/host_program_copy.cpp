// The private copy of the running program file on Windows, and how it takes the
// program's place.
//
// Windows lets nobody write or remove a file that a process runs from, but lets it be
// renamed. So the copy is made beside the program under a name of its own, held open
// with no sharing at all (no other program can open, change or remove it, and a later
// viewer can tell it from one whose owner is gone), written and flushed; then the program
// file is renamed aside and the copy is renamed, by its own handle, to the program's
// name. The aside file, the old program, cannot be removed while it runs; a later start
// removes it.
//
// How others do it, and why not so: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// SetFileInformationByHandle with FILE_RENAME_INFO and ReplaceIfExists both have to
// remove the target, which the loader refuses for a running program. ReplaceFileW with a
// backup name does the same two renames as here inside one call, but it gives no handle
// on what it renames, and when its second rename fails (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
// it leaves the program's name empty with no way back; here a failed second rename puts
// the program back under its name. MOVEFILE_DELAY_UNTIL_REBOOT needs an administrator.
// Between the two renames, two directory updates apart, the name is empty: the only
// moment a kill leaves no program there, with the new one whole beside it.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_files.h"
#include "platform/dos/host_paths.h"
#include "platform/windows/host_seam.h"
#include "platform/windows/win_handles.h"

namespace host {

namespace {

using windows::wide_of;

int last_error() { return dos_error(static_cast<int>(GetLastError()), {}); }

// A fresh suffix for a name: the time and a counter, in hexadecimal.
std::string fresh_suffix() {
  static unsigned counter = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%08lx%04x", static_cast<unsigned long>(GetTickCount()),
                ++counter & 0xFFFFu);
  return text;
}

// Renames the file behind handle to name in its own directory, never over another file.
bool rename_by_handle(HANDLE handle, const std::wstring& full_path) {
  const std::size_t name_bytes = full_path.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, full_path.data(), name_bytes);
  return SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

Answer<PrivateCopy> make_private_copy(const std::string& dir, const std::string& name_prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = join_path(dir, name_prefix + fresh_suffix());
    const std::optional<std::wstring> wide = wide_of(name);
    if (!wide) return {{}, dos::PATH_NOT_FOUND};
    windows::before_create(name);
    if (windows::injected_fault() != 0) return {{}, last_error()};
    // DELETE: the copy is renamed by this handle; no sharing: nobody else opens it.
    const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return {{}, last_error()};
    }
    return {{windows::adopt(handle, name), name}, 0};
  }
  return {{}, dos::ACCESS_DENIED};
}

// Every copy has its name from the start.
Answer<bool> name_private_copy(int, const std::string&) { return {false, dos::ACCESS_DENIED}; }

int put_in_place(PrivateCopy& copy, const std::string& program_path,
                 const std::string& aside_prefix) {
  const std::optional<std::wstring> program = wide_of(program_path);
  if (!program) return dos::FILE_NOT_FOUND;
  std::wstring full_program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(program->c_str(), static_cast<DWORD>(full_program.size()),
                                     full_program.data(), nullptr);
    if (n == 0) return last_error();
    if (n < full_program.size()) {
      full_program.resize(n);
      break;
    }
    full_program.resize(n + 1);
  }
  // The name as the directory spells it, whatever case the program was started by: the
  // new program takes the old one's spelling.
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(full_program.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    const std::size_t separator = full_program.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
      full_program.replace(separator + 1, std::wstring::npos, found.cFileName);
    }
  }

  std::optional<std::wstring> aside;
  for (int number = 0; number < 100 && !aside; ++number) {
    const std::optional<std::wstring> candidate = wide_of(aside_prefix + std::to_string(number));
    if (!candidate) return dos::PATH_NOT_FOUND;
    // Another viewer's new program, just put in place, is held without sharing until that
    // viewer closes it: the later update waits, and its program is the one that stays.
    if (windows::injected_fault() != 0) return last_error();
    if (windows::retried_while_shared([&] {
          return MoveFileExW(program->c_str(), candidate->c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        })) {
      aside = candidate;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
      return last_error();
    }
  }
  if (!aside) return dos::ACCESS_DENIED;

  const HANDLE handle = windows::handle_of(copy.fd);
  windows::before_create(program_path);
  if (windows::injected_fault() != 0 || !rename_by_handle(handle, full_program)) {
    const int error = last_error();
    MoveFileExW(aside->c_str(), program->c_str(), MOVEFILE_WRITE_THROUGH);
    return error;
  }
  copy.name = program_path;
  // The rename reaches the disk with the file's own record.
  FlushFileBuffers(handle);
  // Refused while this process runs from it; the next start removes it. Until then it is
  // hidden, as the copy was.
  if (!DeleteFileW(aside->c_str())) {
    const DWORD attributes = GetFileAttributesW(aside->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      SetFileAttributesW(aside->c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
    }
  }
  return 0;
}

// Windows tells whether a folder may be written only through its access list, which a
// file's create answers best: no file is made to ask (a start would change the folder's
// time). A folder that is there counts as writable; the update's own create of its copy
// finds out, and fails with the system's answer where it may not.
int may_write_in(const std::string& dir) {
  if (windows::injected_fault() != 0) return last_error();
  const std::optional<std::wstring> wide = wide_of(dir.empty() ? "." : dir);
  if (!wide) return dos::PATH_NOT_FOUND;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : dos::PATH_NOT_FOUND;
}

// A copy that its viewer still holds, or an old program file that a process still runs
// from, refuses the removal (a sharing violation, access denied): it stays.
bool remove_if_unlocked(const std::string& path) {
  if (windows::injected_fault() != 0) return false;
  const std::optional<std::wstring> wide = wide_of(path);
  if (!wide) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  return DeleteFileW(wide->c_str()) != 0;
}

}  // namespace host
