// DOS text files: opened for reading only or created for writing; lines end in CR LF on
// writing, and on reading at a CR (an LF directly after it belongs to the line end) with a
// Ctrl-Z ending the text. Both directions go through a buffer, so a line of any length is
// read and skipped in pieces. Reading stops where a 32-bit file position ends.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_files_internal.h"
#include "platform/dos_paths.h"

namespace dos {

namespace {

constexpr std::size_t BUFFER_BYTES = 64 * 1024;
constexpr int CR = 13;
constexpr int LF = 10;
constexpr int CTRL_Z = 26;
constexpr int NO_MORE = -1;
// The first byte position a text file never reaches.
constexpr std::int64_t TEXT_END = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// The file that a text operation works on, or the I/O result for a file that is not open
// or not open in the direction wanted.
OpenFile* text_file_for(TextFile& f, FileKind wanted) {
  if (result_pending()) return nullptr;
  if (!f.open) {
    set_result(FILE_NOT_OPEN);
    return nullptr;
  }
  if (f.open->kind != wanted) {
    set_result(wanted == FileKind::TextInput ? FILE_NOT_OPEN_FOR_INPUT : FILE_NOT_OPEN_FOR_OUTPUT);
    return nullptr;
  }
  return f.open.get();
}

// Reads up to size bytes from a standard stream, in sequence, until the buffer is full or
// the stream ends: a pipe gives its bytes in pieces.
std::size_t stream_read(int fd, char* data, std::size_t size, int& err) {
  err = 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0) {
      // A break wakes a read that waits for a pipe or a terminal, and ends the program.
      if (errno == EINTR) {
        platform::console_check_break();
        continue;
      }
      err = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Writes all bytes to a standard stream, in sequence.
std::size_t stream_write(int fd, const char* data, std::size_t size, int& err) {
  err = 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      // A break wakes a write that waits for a full pipe, and ends the program.
      if (errno == EINTR) {
        platform::console_check_break();
        continue;
      }
      err = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// The next byte without taking it; NO_MORE at the end of the data or after a read error
// (which is then the I/O result).
int peek_byte(OpenFile& file) {
  if (file.buffer_pos == file.buffer_len) {
    if (file.input_ended) return NO_MORE;
    // A file position is a 32-bit count: the text ends before position 2^31 at the latest,
    // so a file of any size, or one that grows while it is read, is read to an end.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(file.buffer.size()), TEXT_END - file.position));
    int err = 0;
    const std::size_t got =
        file.standard_stream ? stream_read(file.fd, file.buffer.data(), wanted, err)
                             : host_read(file.fd, file.buffer.data(), wanted, file.position, err);
    file.position += static_cast<std::int64_t>(got);
    file.buffer_pos = 0;
    file.buffer_len = got;
    if (err != 0) {
      file.input_ended = true;
      set_result(error_from_errno(err, file.host_path));
    } else if (got < file.buffer.size()) {
      file.input_ended = true;
    }
    if (got == 0) return NO_MORE;
  }
  return static_cast<unsigned char>(file.buffer[file.buffer_pos]);
}

// Where the rest of the buffered piece ends: at its next CR or Ctrl-Z after the byte at
// buffer_pos, or at the piece's end. memchr keeps a line of gigabytes quick to skip.
std::size_t skip_to_line_end(const OpenFile& file) {
  const char* from = file.buffer.data() + file.buffer_pos + 1;
  std::size_t left = file.buffer_len - file.buffer_pos - 1;
  if (const void* cr = std::memchr(from, CR, left)) {
    left = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
  }
  if (const void* ctrl_z = std::memchr(from, CTRL_Z, left)) {
    left = static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - from);
  }
  return file.buffer_pos + 1 + left;
}

// Writes out what the buffer holds; a full disk fails with 101.
void flush_output(OpenFile& file) {
  if (file.buffer_len == 0) return;
  int err = 0;
  const std::size_t wanted = file.buffer_len;
  const std::size_t put =
      file.standard_stream ? stream_write(file.fd, file.buffer.data(), wanted, err)
                           : host_write(file.fd, file.buffer.data(), wanted, file.position, err);
  file.position += static_cast<std::int64_t>(put);
  file.buffer_len = 0;
  if (put < wanted) set_result(err == 0 ? DISK_WRITE_ERROR : error_from_errno(err, file.host_path));
}

void append_output(OpenFile& file, std::string_view bytes) {
  while (!bytes.empty() && !result_pending()) {
    const std::size_t room = file.buffer.size() - file.buffer_len;
    const std::size_t take = std::min(room, bytes.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take),
              file.buffer.begin() + static_cast<std::ptrdiff_t>(file.buffer_len));
    file.buffer_len += take;
    bytes.remove_prefix(take);
    if (file.buffer_len == file.buffer.size()) flush_output(file);
  }
}

// The common start of both opens: the name bound and mapped, an older open closed.
bool prepare_open(TextFile& f, HostName& host) {
  if (result_pending()) return false;
  if (!f.assigned) {
    set_result(FILE_NOT_ASSIGNED);
    return false;
  }
  f.open.reset();
  host = map_dos_name(f.name);
  if (host.error != 0) {
    set_result(host.error);
    return false;
  }
  return true;
}

std::shared_ptr<OpenFile> new_text_file(FileKind kind, const std::string& host_path, int fd) {
  auto file = std::make_shared<OpenFile>();
  file->kind = kind;
  file->host_path = host_path;
  file->fd = fd;
  file->buffer.resize(BUFFER_BYTES);
  return file;
}

// The empty name is the standard input or output: a duplicate of its descriptor, so that
// the close leaves the program's own stream open.
bool open_standard_stream(TextFile& f, FileKind kind, int stream_fd) {
  if (!f.assigned || !f.name.empty() || result_pending()) return false;
  f.open.reset();
  const int fd = fcntl(stream_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    set_result(error_from_errno(errno, {}));
    return true;
  }
  f.open = new_text_file(kind, {}, fd);
  f.open->standard_stream = true;
  return true;
}

}  // namespace

void reset(TextFile& f) {
  if (open_standard_stream(f, FileKind::TextInput, STDIN_FILENO)) return;
  HostName host;
  if (!prepare_open(f, host)) return;
  int fd = -1;
  struct stat st {};
  if (const int error = open_existing(host.path, false, fd, st); error != 0) {
    return set_result(error);
  }
  f.open = new_text_file(FileKind::TextInput, host.path, fd);
}

void rewrite(TextFile& f) {
  if (open_standard_stream(f, FileKind::TextOutput, STDOUT_FILENO)) return;
  HostName host;
  if (!prepare_open(f, host)) return;
  int fd = -1;
  if (const int error = create_file(host.path, O_WRONLY, fd); error != 0) return set_result(error);
  f.open = new_text_file(FileKind::TextOutput, host.path, fd);
}

bool eof(TextFile& f) {
  OpenFile* file = text_file_for(f, FileKind::TextInput);
  if (file == nullptr) return true;
  const int c = peek_byte(*file);
  return c == NO_MORE || c == CTRL_Z;
}

void read_line(TextFile& f, std::size_t max_chars, std::string& line) {
  line.clear();
  OpenFile* file = text_file_for(f, FileKind::TextInput);
  if (file == nullptr) return;
  while (line.size() < max_chars) {
    const int c = peek_byte(*file);
    if (c == NO_MORE || c == CR || c == CTRL_Z) break;
    line.push_back(static_cast<char>(c));
    ++file->buffer_pos;
  }
  // The rest of the line is skipped up to and past its CR, and an LF directly after it;
  // a Ctrl-Z stays where it is and keeps the file at its end.
  for (;;) {
    const int c = peek_byte(*file);
    if (c == NO_MORE || c == CTRL_Z) return;
    if (c == CR) {
      ++file->buffer_pos;
      break;
    }
    file->buffer_pos = skip_to_line_end(*file);
  }
  if (peek_byte(*file) == LF) ++file->buffer_pos;
}

void write_line(TextFile& f, std::string_view text) {
  OpenFile* file = text_file_for(f, FileKind::TextOutput);
  if (file == nullptr) return;
  append_output(*file, text);
  append_output(*file, "\r\n");
}

void close(TextFile& f) {
  if (result_pending()) return;
  if (!f.open) return set_result(FILE_NOT_OPEN);
  std::shared_ptr<OpenFile> file = std::move(f.open);
  f.open.reset();
  if (file->kind == FileKind::TextOutput) flush_output(*file);
  if (::close(file->fd) != 0 && !result_pending()) {
    set_result(error_from_errno(errno, file->host_path));
  }
  file->fd = -1;
}

}  // namespace dos
