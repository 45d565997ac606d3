// The host side of the DOS files, as the DOS rules call it: declared here, defined by the
// host (platform/linux/host_files.cpp, platform/windows/host_files.cpp), whose definitions
// are the only code that makes system calls on files and directories. Each call answers its
// value and a DOS error code (0 when it worked); the table from host errors to DOS codes,
// what counts as a full disk, the running program that the host will not open for writing,
// and the test seams of the disk live in the host alone. The DOS rules (the I/O result, record sizes, text lines, the
// 2 GiB limit, the read-only attribute) stay above it, in the DOS file units.
#pragma once

#include <sys/types.h>  // pid_t
#include <time.h>       // timespec

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// What the system says of a file, as far as the DOS files ask. The types are wide enough
// for every host: a Windows file's volume serial number and 64-bit file index stand in the
// device and inode, its attributes in the mode; it has no owner here.
struct FileInfo {
  bool regular = false;
  bool directory = false;
  bool symlink = false;
  bool any_write_bit = false;  // DOS's read-only attribute is the lack of every one
  std::uint32_t mode = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  timespec modified{};
  bool same_file(const FileInfo& other) const {
    return device == other.device && inode == other.inode;
  }
};

template <class T>
struct Answer {
  T value{};
  int error = 0;  // DOS error code; 0 when the call worked
};

// An open descriptor of a regular file, with what it was when opened.
struct Opened {
  int fd = -1;
  FileInfo info;
  // The open for writing met a program that runs from this file (neither Linux nor
  // Windows lets it be written); the error is then 5.
  bool running_program = false;
};

// The one table from a host error (errno, or a Windows error code) to a DOS error code; path tells a missing file
// (2) from a missing directory on its way (3).
int dos_error(int err, const std::string& path);

// The system's text for the host error behind the last DOS code that a call answered
// ("Permission denied"), taken away: empty when that code was not dos_code, or when no host
// error stood behind it. A write that a full disk made short counts as DISK_WRITE_ERROR.
std::string take_error_text(int dos_code);

// The file at path, following a symbolic link or not.
Answer<FileInfo> info_of(const std::string& path, bool follow_links = true);
Answer<FileInfo> info_of(int fd);
// The names in a directory (without "." and ".."); an error when it cannot be read.
Answer<std::vector<std::string>> names_in(const std::string& dir);

// Opens an existing regular file for reading, or for reading and writing; never blocks on
// a FIFO and never opens a device or a directory (5).
Answer<Opened> open_existing(const std::string& path, bool for_writing);
// Creates a regular file or truncates the one there, without following a symbolic link at
// the last component; refuses anything but a writable regular file (5).
Answer<Opened> create_or_truncate(const std::string& path, bool for_reading_too);
// Creates a new regular file, exclusively: refused (5) where anything holds the name, a
// symbolic link included, so that no file already there is ever written.
Answer<Opened> create_new(const std::string& path, bool for_reading_too);
int close_file(int fd);

// Reads up to size bytes at offset, to the end of the file.
Answer<std::size_t> read_at(int fd, void* data, std::size_t size, std::int64_t offset);
// Writes up to size bytes at offset. A full disk (the test limit included) is no error
// here: the count comes up short, as a DOS block write does.
Answer<std::size_t> write_at(int fd, const void* data, std::size_t size, std::int64_t offset);

// What copy_all moved: the bytes, and whether that was the whole source.
struct Copied {
  std::int64_t bytes = 0;
  bool whole = false;  // false: the disk filled (the test limit or a file-size limit too)
};
// Copies the whole file from_fd to the start of to_fd, inside the kernel where it can
// (copy_file_range: the bytes never pass through the program), else through reads and
// writes (another file system, an old kernel, a test's disk limit). A full disk is no error:
// the copy is then not whole.
Answer<Copied> copy_all(int from_fd, int to_fd);

// The standard input or output as a descriptor of its own (so that a close leaves the
// program's stream open): read and written in sequence, never at an offset.
Answer<int> duplicate_stream(int stream_fd);
// Reads up to size bytes in sequence until they are there or the stream ends: a pipe gives
// its bytes in pieces. A signal that interrupts a blocked read calls on_interrupt, which may
// end the program; else the read goes on.
Answer<std::size_t> read_stream(int fd, void* data, std::size_t size, void (*on_interrupt)());
// Writes all bytes in sequence, a full pipe waited for; a signal calls on_interrupt.
Answer<std::size_t> write_stream(int fd, const void* data, std::size_t size,
                                 void (*on_interrupt)());

// Flushes a file's data, or a directory's entries, to the disk.
int sync_file(int fd);
int sync_directory(const std::string& dir);
int set_modified(int fd, const timespec& when);
// The owner (where permitted; the group alone else) and then the mode bits.
int copy_owner_and_mode(int fd, const FileInfo& from);

int remove_name(const std::string& path);
// Refused (5) when the new name exists.
int rename_no_replace(const std::string& from, const std::string& to);
// Replaces whatever to names, in one step.
int rename_over(const std::string& from, const std::string& to);

// The private copy of a running program file: an unnamed file in dir, made without any
// name where the file system allows it (name empty), else under a fresh name that starts
// with name_prefix. The copy is locked from the start, so that a later viewer can tell it
// from one whose owner is gone.
struct PrivateCopy {
  int fd = -1;
  std::string name;  // empty while the copy has no name
};
Answer<PrivateCopy> make_private_copy(const std::string& dir, const std::string& name_prefix);
// Gives an unnamed copy the name path (fresh, not replacing anything). value: the name was
// refused because something holds it (the error is then 5), so that another name may do.
Answer<bool> name_private_copy(int fd, const std::string& path);
// Puts the named, flushed copy in the place of the program file at program_path, so that
// the name holds the old program or the new one, each whole. Linux renames the copy over
// it in one step. Windows lets nobody replace or remove a running program's file, only
// rename it: it goes aside first, under aside_prefix and a number, and the copy takes its
// name; the aside file is removed at a later start (it cannot be while it runs).
int put_in_place(PrivateCopy& copy, const std::string& program_path,
                 const std::string& aside_prefix);
// Whether write access to dir would be granted (for the open that only asks).
int may_write_in(const std::string& dir);
// Removes path when no process holds its lock (its owner is gone); answers whether it went.
bool remove_if_unlocked(const std::string& path);
bool process_exists(pid_t pid);
pid_t current_process_id();

// The running program's own file, opened at the start of the run (the first call; the
// program's own path is read with it) and held open until its end: the file that runs,
// with its identity then, whatever its path names later. An error where no file is known.
const Answer<Opened>& running_program();

// The target of a symbolic link; empty when it cannot be read (the Linux host's own path).
std::string link_target(const std::string& path);

}  // namespace host
