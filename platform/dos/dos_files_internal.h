// What the DOS file units share inside the platform: the kinds of open file (an untyped
// file, a text reader, a text writer, the update of a running program file) and the I/O
// result. The system calls themselves are in the host layer (host_files.h). Not for the
// programs.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/host_files.h"

namespace dos {

// What every open file has: the host descriptor and its path.
struct OpenFile {
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  virtual ~OpenFile();

  int fd = -1;
  std::string host_path;
};

// An open untyped file: block reads and writes at a byte position.
struct UntypedOpen : OpenFile {
  std::int64_t position = 0;  // the next byte's offset
  bool read_only = false;  // opened in file mode 0: a write is refused with 5, as DOS does

  // A date and time set on the file, set again at close when a write came after it.
  bool time_set = false;
  bool written_after_time = false;
  timespec set_time{};

  // Reads and writes at position; a write comes up short on a full disk without an error.
  virtual host::Answer<std::size_t> read(void* buf, std::size_t bytes);
  virtual host::Answer<std::size_t> write(const void* buf, std::size_t bytes);
  virtual host::Answer<host::FileInfo> info();
  // Puts a date and time on the file now.
  virtual int stamp_time();
  // The close's work before the descriptor goes; returns a DOS error.
  virtual int finish();
};

// The running program's own file, which Linux will not open for writing: the program file
// is read until the first write, which first fills the private copy with the program's
// bytes; from then on every read and write goes to the copy. The explicit close puts the
// copy in place of the program file; every other end leaves the program file as it was.
struct ProgramFileUpdate final : UntypedOpen {
  ~ProgramFileUpdate() override;

  host::FileInfo program;  // the program file as opened
  bool probe_only = false;  // opened to learn whether it can be: never written, no copy
  host::PrivateCopy copy;
  bool copy_whole = false;  // the copy holds the program's bytes
  bool copy_failed = false;  // it could not be made whole: it is never installed
  bool installed = false;  // the copy is the program file now: the work is done

  // Opens the program file for reading and makes the empty copy beside it, which proves
  // that one can be made; a probe only asks for write access to the directory.
  int open(const std::string& path, const host::FileInfo& seen, bool probe);

  host::Answer<std::size_t> read(void* buf, std::size_t bytes) override;
  host::Answer<std::size_t> write(const void* buf, std::size_t bytes) override;
  host::Answer<host::FileInfo> info() override;
  int stamp_time() override;
  // Installs a written copy (given the program's owner, mode and time, then flushed, named
  // and renamed over the program file; then the directory flushed, where a failure is only
  // a warning among the end texts), or lets an unused one go.
  int finish() override;
  // Lets the copy go: every end but the explicit close.
  void discard();
  // A failure after the copy is installed: a warning among the end texts, no error.
  static void warn_after_install(std::string_view what, int dos_error,
                                 std::string_view which = "it");

 private:
  int fill_copy();
  int data_fd() const { return copy_whole ? copy.fd : fd; }
};

// A text file opened for reading: a buffer of the bytes not yet taken.
struct TextReader : OpenFile {
  std::int64_t position = 0;  // the offset after the buffered bytes
  std::vector<char> buffer;
  std::size_t buffer_pos = 0;
  std::size_t buffer_len = 0;
  bool input_ended = false;
  bool standard_stream = false;  // the standard input: read in sequence, never at a position
  bool cr_taken = false;         // a line has ended at a CR
  // Whether the text holds a CR, looked for at the first lone LF.
  std::optional<bool> holds_cr;
};

// A text file created for writing: a buffer of the bytes not yet written.
struct TextWriter : OpenFile {
  std::int64_t position = 0;
  std::vector<char> buffer;
  std::size_t buffer_len = 0;
  bool standard_stream = false;  // the standard output: written in sequence
};

// The DOS run time's own state between calls.
struct RunTimeState {
  int pending_result = 0;   // the I/O result: set by a failing operation, taken by io_result
  int file_time_error = 0;  // the DOS error of the last get_ftime or set_ftime
  std::string operation_file;  // the file of the operation under way, as it was named
  Failure last_failure;        // what set the I/O result last, kept after it is taken
  std::string next_reason;     // why the operation under way fails, where the rules know it
};
extern RunTimeState run_time;

// The I/O result: set by a failing operation, taken by io_result. The failure keeps the
// file of the operation under way and why: the reason given, else the system's text for
// the host error behind the code, else the text of the code itself.
void set_result(int code, std::string_view reason = {});
bool result_pending();
// Why the next failure of this operation fails, where the DOS rules know it better than
// the code does (a name that several files could be).
void note_reason(std::string why);
// The file that the operation starting now works on (a name as bound, or a host path);
// the empty name of a text file is a standard stream.
void note_file(std::string_view name, bool host_path = false);

}  // namespace dos
