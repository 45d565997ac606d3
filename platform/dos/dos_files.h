// DOS files on Linux: untyped files with a record size, text files with CR LF lines, erase,
// rename, file date and time, the I/O result and the stopping I/O check.
// Names are DOS paths (drives, "\" or "/", any case) mapped to host paths here: an existing
// file is looked up ignoring case, a create makes exactly the spelling asked for. The host
// layer (host_files.h) makes the system calls and turns host errors into DOS codes. Only
// regular files are opened. A running program file (which Linux will not open for
// writing) is opened through a private copy that only an explicit close puts in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos_errors.h"

namespace dos {

// Longest DOS path; longer names are cut.
constexpr std::size_t MAX_PATH = 79;

struct OpenFile;  // the host side of an open file

// An untyped file variable: a name bound to it, a record size once open.
struct UntypedFile {
  std::string name;
  bool assigned = false;
  bool host_path = false;  // name is a host path, used as it is
  // Bound to the running program's own file: opened only as the file that runs, and only
  // ever written through a private copy.
  bool own_program = false;
  // Opened only to learn whether it can be opened for reading and writing: a running
  // program file is then not given a private copy.
  bool probe_only = false;
  int record_size = 128;
  std::shared_ptr<OpenFile> open;
  bool is_open() const { return open != nullptr; }
};

// A text file variable, opened for reading or for writing.
struct TextFile {
  std::string name;
  bool assigned = false;
  bool host_path = false;  // name is a host path, used as it is
  std::shared_ptr<OpenFile> open;
  bool is_open() const { return open != nullptr; }
};

// Binds a name (cut to 79 characters); the file is closed. A text file bound to the empty
// name is the standard input (reset) or the standard output (rewrite), as in the Pascal
// run time.
void assign(UntypedFile& f, std::string_view name);
void assign(TextFile& f, std::string_view name);
// Binds a host path as it is, for the running program's own file: not cut to 79
// characters, not mapped through drives or case.
void assign_host_path(UntypedFile& f, std::string_view host_path);
// Binds the running program's own file (its host path). The open then takes the file at
// that path only where it is still the file that runs (else 5, nothing opened), and every
// write goes to a private copy that only the close puts in place: the program file is
// never written in place, whatever replaced it.
void assign_own_program_file(UntypedFile& f);
// Whether the own program file's path no longer names the file that runs (another
// program replaced or removed it since the start): an update then writes nothing.
bool own_program_file_replaced();
void assign_host_path(TextFile& f, std::string_view host_path);

// The mode in which reset opens an untyped file: 2 (the default) for reading and writing,
// 0 for reading only (a read-only file opens then, and no write is allowed).
constexpr int FILE_MODE_READ_ONLY = 0;
constexpr int FILE_MODE_READ_WRITE = 2;

// Opens an existing file with the record size, in the file mode.
void reset(UntypedFile& f, int record_size, int file_mode = FILE_MODE_READ_WRITE);
// Creates a file (truncating one that exists) for reading and writing.
void rewrite(UntypedFile& f, int record_size);
// Creates a file that must be new, for reading and writing: refused with 5 where anything
// holds the name as spelt (a file, a link), so that no file already there is written.
void rewrite_new(UntypedFile& f, int record_size);
// What a file is, whatever names it now: its device and inode (on Windows its volume and
// file id). Unknown (known false) where there was no file to ask.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of an open untyped file; unknown where none is open.
FileIdentity identity_of(UntypedFile& f);
// The identity of the file that a DOS name names now (a link followed); unknown where none.
FileIdentity identity_of_name(std::string_view dos_name);
// Opens as reset does, and only the file expected: where the name has come to name another
// file since (another program replaced it, or put a link to another file there), the open
// is refused with 5 and nothing is opened. An unknown identity expects nothing.
void reset_expecting(UntypedFile& f, int record_size, const FileIdentity& expected);

// Moves to record n, n * record size bytes from the start; past the end is allowed.
void seek(UntypedFile& f, std::int32_t record);
// Reads or writes up to count records, setting moved to the number actually moved: a short
// count is no error (a disk that fills makes a write short).
void block_read(UntypedFile& f, void* buf, std::size_t count, std::size_t& moved);
void block_write(UntypedFile& f, const void* buf, std::size_t count, std::size_t& moved);
// The file's size in records.
std::int32_t file_size(UntypedFile& f);
// The file's size in bytes, whatever it is: for texts that show it, which a 32-bit count of
// records would wrap past 2 GiB.
std::int64_t file_size_bytes(UntypedFile& f);
void close(UntypedFile& f);
// Flushes an open untyped file and the directory that names it to the disk (DOS's commit):
// what was written survives a power cut from here on.
void commit(UntypedFile& f);

// Opens a text file for reading only.
void reset(TextFile& f);
// Creates a text file for writing, replacing any file of that name.
void rewrite(TextFile& f);
// Creates a text file that must be new, as rewrite_new of an untyped file does.
void rewrite_new(TextFile& f);
// True at the end of the data or at a Ctrl-Z. The data of a text file ends at 2^31 bytes
// at the latest, where a 32-bit file position ends.
bool eof(TextFile& f);
// What an LF that does not follow a CR is. In a file of DOS text it is a character of its
// line where the text holds any CR at all (a line may hold byte 10: the export writes it
// so), and a line end where it holds none (a file saved with Linux line ends). In a text
// form of LF line ends it always ends a line.
enum class LoneLineFeed { EndsLineWithoutCr, EndsLine };

// Reads characters up to CR, Ctrl-Z or max_chars into line and leaves the rest; then skips
// the rest of the line, past its CR and an LF directly after it (Pascal's Readln). A lone
// LF ends the line as lone_lf says.
void read_line(TextFile& f, std::size_t max_chars, std::string& line,
               LoneLineFeed lone_lf = LoneLineFeed::EndsLineWithoutCr);
// Writes the characters and CR LF.
void write_line(TextFile& f, std::string_view text);
// Writes the characters alone (Pascal's Write).
void write(TextFile& f, std::string_view text);
void close(TextFile& f);

// Erases the closed file bound to f.
void erase(UntypedFile& f);
// Renames the closed file bound to f; refused (5) when new_name exists. f takes the new name.
void rename(UntypedFile& f, std::string_view new_name);

// Sets the I/O result 5 when the DOS name names the running program's own file, which must
// never be erased, renamed or written over by a name of its own.
void refuse_own_program_file(std::string_view dos_name);

// Removes the private copies that earlier updates of the program file at host_path left
// when their process was killed (".<name>.update-<pid>-..."); never a copy that a running
// process holds, and nothing where this user cannot write the directory.
void remove_stale_program_copies(const std::string& host_path);

// Reads up to count bytes at byte position pos of a file opened with record size 1, the
// seek and the read each under the stopping check (sites as for io_check). A file position
// is a 32-bit count, so nothing lies beyond 2^31 - 1: reads there move nothing.
std::size_t read_bytes_at(UntypedFile& f, std::int64_t pos, void* buf, std::size_t count,
                          std::uint32_t seek_site, std::uint32_t read_site);

// The DOS packed date and time of an open file (time in the low word, date in the high
// word), and setting it. Failures go to file_time_error, not to the I/O result.
void get_ftime(UntypedFile& f, std::uint32_t& packed);
void set_ftime(UntypedFile& f, std::uint32_t packed);
// The DOS error of the last get_ftime or set_ftime (DOS's DosError); 0 when it worked.
int file_time_error();

// Returns the I/O result of the last operation and resets it to 0. While a result is
// pending, file operations do nothing.
int io_result();

// Stops the program as the stopping I/O check does for a failed operation's code.
void stop_with_error(int code, std::uint32_t site);

// The stopping I/O check: when an I/O result is pending, writes "Runtime error NNN at
// SSSS:OOOO." and a line end to the console and ends the program with NNN as exit code.
// site names the calling operation: its high 16 bits are SSSS, its low 16 bits OOOO.
// After the line, standard error also gets the line that says what and why
// (failure_line).
void io_check(std::uint32_t site);

// The last failure that set the I/O result, kept after io_result has taken the result:
// its code, the file the operation worked on (as named: a DOS name, a host path,
// "standard input" or "standard output"), and why, in the system's words where the system
// refused ("No such file or directory").
struct Failure {
  int code = 0;
  std::string file;
  std::string reason;
};
const Failure& last_failure();

// "PROGRAM: FILE: reason" for the last failure, the file as the locale shows it; the
// reason alone after the program's name where no file was named.
std::string failure_line(std::string_view program);

// The reason that a write came up short (the disk is full), in the system's words.
std::string short_write_reason();

}  // namespace dos
