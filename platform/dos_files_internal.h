// What the DOS file units share inside the platform: the host side of an open file, the
// I/O result, the one translation of host errors, host writes with the disk limit, and the
// private copy of a running program file. Not for the programs.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace dos {

enum class FileKind { Untyped, TextInput, TextOutput };

struct OpenFile {
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  FileKind kind = FileKind::Untyped;
  int fd = -1;
  std::string host_path;
  std::int64_t position = 0;  // untyped files and text output: the next byte's offset

  // Text files: the buffer, and for input the bytes in it not yet taken.
  std::vector<char> buffer;
  std::size_t buffer_pos = 0;
  std::size_t buffer_len = 0;
  bool input_ended = false;
  // Opened in FileMode 0: writes are refused with 5, as DOS refuses them.
  bool read_only = false;
  // The standard input or output: read and written in sequence, never at a position.
  bool standard_stream = false;

  // A running program file: fd is open for reading only; the private copy takes the
  // writes from the first one on and replaces the program file at close.
  bool busy_program = false;
  bool probe_only = false;
  struct stat program_stat {};
  int copy_fd = -1;
  std::string copy_path;
  bool switched = false;     // the copy holds the program's bytes; reads and writes go there
  bool copy_failed = false;  // the copy could not be made whole: it is never installed

  // A date and time set on the file, set again at close when a write came after it.
  bool time_set = false;
  bool written_after_time = false;
  timespec set_time {};

  // The descriptor that reads and writes go to.
  int data_fd() const { return switched ? copy_fd : fd; }
};

// The I/O result: set by a failing operation, taken by IORESULT.
void set_result(int code);
bool result_pending();

// The one place where host errors become DOS codes. host_path tells a missing file (2)
// from a missing directory (3).
int error_from_errno(int err, const std::string& host_path);

// Writes up to size bytes at offset, retrying short writes; stops at a full disk (the test
// limit included) or an error. Returns the bytes written; err is 0, ENOSPC or the error.
std::size_t host_write(int fd, const void* data, std::size_t size, std::int64_t offset, int& err);
// Reads up to size bytes at offset, retrying short reads until the end; err as above.
std::size_t host_read(int fd, void* data, std::size_t size, std::int64_t offset, int& err);

// Opens an existing regular file (never blocking on a FIFO, never a device or directory).
// Returns 0 or the DOS error. write: for reading and writing, refused for a read-only file.
// open_errno, when given, receives the host error of the open itself.
int open_existing(const std::string& host_path, bool write, int& fd, struct stat& st,
                  int* open_errno = nullptr);
// Creates or truncates a regular file without following a symbolic link at the last
// component; refuses a read-only file. access: O_RDWR or O_WRONLY.
int create_file(const std::string& host_path, int access, int& fd);

// The private copy of a running program file (dos_private_copy.cpp).
// Opens the program file for reading and makes the empty copy beside it, which proves
// that one can be made; for a probe only the directory's write permission is asked.
int open_busy_program(OpenFile& file, const std::string& host_path, const struct stat& st);
// Before the first write: the program's bytes into the copy. Returns 0, or -1 when the
// disk filled (a short write: nothing is written), or a DOS error.
int switch_to_copy(OpenFile& file);
// At close: puts a written copy in place of the program file, or deletes an unused one.
int finish_busy_program(OpenFile& file);
// Deletes the copy and forgets it (every end but the explicit close).
void discard_copy(OpenFile& file);

}  // namespace dos
