// DOS text files: opened for reading only or created for writing; lines end in CR LF on
// writing, and on reading at a CR (an LF directly after it belongs to the line end) or, in
// a text without any CR, at a lone LF, with a Ctrl-Z ending the text. Both directions go through a buffer, so a line
// of any length is read and skipped in pieces. Reading stops where a 32-bit file position
// ends.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_files_internal.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/host_files.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"

namespace dos {

namespace {

constexpr std::size_t BUFFER_BYTES = 64 * 1024;
constexpr int CR = 13;
constexpr int LF = 10;
constexpr int CTRL_Z = 26;
constexpr int NO_MORE = -1;
// The first byte position a text file never reaches.
constexpr std::int64_t TEXT_END = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// The file a failure names: the standard stream for the empty name.
void note_text_file(const TextFile& f) {
  if (!f.name.empty() || f.host_path) return note_file(f.name, f.host_path);
  const bool writer = dynamic_cast<const TextWriter*>(f.open.get()) != nullptr;
  note_file(writer ? "standard output" : "standard input");
}

// The file that a text operation works on, or the I/O result for a file that is not open
// or not open in the direction wanted.
template <class Kind>
Kind* text_file_for(TextFile& f) {
  if (result_pending()) return nullptr;
  note_text_file(f);
  if (!f.open) {
    set_result(FILE_NOT_OPEN);
    return nullptr;
  }
  auto* file = dynamic_cast<Kind*>(f.open.get());
  if (file == nullptr) {
    set_result(std::is_same_v<Kind, TextReader> ? FILE_NOT_OPEN_FOR_INPUT
                                                : FILE_NOT_OPEN_FOR_OUTPUT);
  }
  return file;
}

// A break wakes a read that waits for a pipe or a terminal, or a write that waits for a
// full pipe, and ends the program there.
void end_on_break() {
  if (platform::break_pending()) console::stop_with_line("^C", 255);
}

// The next byte without taking it; NO_MORE at the end of the data or after a read error
// (which is then the I/O result).
int peek_byte(TextReader& file) {
  if (file.buffer_pos == file.buffer_len) {
    if (file.input_ended) return NO_MORE;
    // A file position is a 32-bit count: the text ends before position 2^31 at the latest,
    // so a file of any size, or one that grows while it is read, is read to an end.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(file.buffer.size()), TEXT_END - file.position));
    const host::Answer<std::size_t> read =
        file.standard_stream ? host::read_stream(file.fd, file.buffer.data(), wanted, end_on_break)
                             : host::read_at(file.fd, file.buffer.data(), wanted, file.position);
    const std::size_t got = read.value;
    file.position += static_cast<std::int64_t>(got);
    file.buffer_pos = 0;
    file.buffer_len = got;
    if (read.error != 0) {
      file.input_ended = true;
      set_result(read.error);
    } else if (got < file.buffer.size()) {
      file.input_ended = true;
    }
    if (got == 0) return NO_MORE;
  }
  return static_cast<unsigned char>(file.buffer[file.buffer_pos]);
}

// Where the rest of the buffered piece ends: at its next CR, LF or Ctrl-Z after the byte at
// buffer_pos, or at the piece's end. memchr keeps a line of gigabytes quick to skip.
std::size_t skip_to_line_end(const TextReader& file) {
  const char* from = file.buffer.data() + file.buffer_pos + 1;
  std::size_t left = file.buffer_len - file.buffer_pos - 1;
  for (const int stop : {CR, LF, CTRL_Z}) {
    if (const void* at = std::memchr(from, stop, left)) {
      left = static_cast<std::size_t>(static_cast<const char*>(at) - from);
    }
  }
  return file.buffer_pos + 1 + left;
}

// The most of a stream that is held to look for a CR: an exported document is some 22 KiB.
constexpr std::size_t STREAM_LOOKAHEAD_BYTES = 4 * 1024 * 1024;

// Whether bytes hold a CR before any Ctrl-Z (true), a Ctrl-Z first (false), or neither.
std::optional<bool> cr_before_ctrl_z(const char* bytes, std::size_t size) {
  const void* cr = std::memchr(bytes, CR, size);
  const void* ctrl_z = std::memchr(bytes, CTRL_Z, size);
  if (cr == nullptr && ctrl_z == nullptr) return std::nullopt;
  if (cr == nullptr) return false;
  return ctrl_z == nullptr || cr < ctrl_z;
}

// Whether a CR lies ahead in the text, from the next byte to its end: in the buffer, then in
// the rest of a file, read without moving (a read error is met again by the reads of the
// lines), or in what a stream gives next, kept in the buffer for the lines (up to
// STREAM_LOOKAHEAD_BYTES; beyond that the text counts as holding none).
bool cr_ahead(TextReader& file) {
  const std::optional<bool> buffered = cr_before_ctrl_z(
      file.buffer.data() + file.buffer_pos, file.buffer_len - file.buffer_pos);
  if (buffered) return *buffered;
  if (file.input_ended) return false;
  if (!file.standard_stream) {
    std::vector<char> piece(BUFFER_BYTES);
    for (std::int64_t at = file.position; at < TEXT_END;) {
      const std::size_t wanted = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), TEXT_END - at));
      const host::Answer<std::size_t> read = host::read_at(file.fd, piece.data(), wanted, at);
      if (read.error != 0 || read.value == 0) return false;
      if (const std::optional<bool> found = cr_before_ctrl_z(piece.data(), read.value))
        return *found;
      at += static_cast<std::int64_t>(read.value);
    }
    return false;
  }
  file.buffer.erase(file.buffer.begin(),
                    file.buffer.begin() + static_cast<std::ptrdiff_t>(file.buffer_pos));
  file.buffer_len -= file.buffer_pos;
  file.buffer_pos = 0;
  while (!file.input_ended && file.buffer_len < STREAM_LOOKAHEAD_BYTES) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(BUFFER_BYTES), TEXT_END - file.position));
    file.buffer.resize(std::max(file.buffer.size(), file.buffer_len + wanted));
    const host::Answer<std::size_t> read = host::read_stream(
        file.fd, file.buffer.data() + file.buffer_len, wanted, end_on_break);
    const char* fresh = file.buffer.data() + file.buffer_len;
    file.position += static_cast<std::int64_t>(read.value);
    file.buffer_len += read.value;
    if (read.error != 0) {
      file.input_ended = true;
      set_result(read.error);
    } else if (read.value < wanted || wanted == 0) {
      file.input_ended = true;
    }
    if (const std::optional<bool> found = cr_before_ctrl_z(fresh, read.value)) return *found;
  }
  return false;
}

// Whether an LF that follows no CR ends its line (see LoneLineFeed), decided at the first.
bool lone_lf_ends_line(TextReader& file, LoneLineFeed rule) {
  if (rule == LoneLineFeed::EndsLine) return true;
  if (!file.holds_cr) file.holds_cr = file.cr_taken || cr_ahead(file);
  return !*file.holds_cr;
}

// Writes out what the buffer holds; a full disk fails with 101.
void flush_output(TextWriter& file) {
  if (file.buffer_len == 0) return;
  const std::size_t wanted = file.buffer_len;
  const host::Answer<std::size_t> put =
      file.standard_stream ? host::write_stream(file.fd, file.buffer.data(), wanted, end_on_break)
                           : host::write_at(file.fd, file.buffer.data(), wanted, file.position);
  file.position += static_cast<std::int64_t>(put.value);
  file.buffer_len = 0;
  // A text write takes no count: a full disk fails with 101.
  if (put.error != 0) {
    set_result(put.error);
  } else if (put.value < wanted) {
    set_result(DISK_WRITE_ERROR);
  }
}

void append_output(TextWriter& file, std::string_view bytes) {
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
bool prepare_open(TextFile& f, HostName& host, NameUse use) {
  if (result_pending()) return false;
  note_file(f.name, f.host_path);
  if (!f.assigned) {
    set_result(FILE_NOT_ASSIGNED);
    return false;
  }
  f.open.reset();
  host = f.host_path ? HostName{0, f.name} : map_dos_name(f.name, use);
  if (host.error != 0) {
    set_result(host.error);
    return false;
  }
  return true;
}

// The empty name is the standard input or output, as in the Pascal run time: a duplicate
// of its descriptor, so that the close leaves the program's own stream open. True when
// the name is empty and the open is done (or failed with its I/O result).
template <class Kind>
bool open_standard_stream(TextFile& f, int stream_fd) {
  if (!f.assigned || !f.name.empty() || f.host_path || result_pending()) return false;
  note_file(stream_fd == 0 ? "standard input" : "standard output");
  f.open.reset();
  const host::Answer<int> dup = host::duplicate_stream(stream_fd);
  if (dup.error != 0) {
    set_result(dup.error);
    return true;
  }
  auto file = std::make_shared<Kind>();
  file->fd = dup.value;
  file->buffer.resize(BUFFER_BYTES);
  file->standard_stream = true;
  f.open = std::move(file);
  return true;
}

}  // namespace

void reset(TextFile& f) {
  if (open_standard_stream<TextReader>(f, 0)) return;
  HostName host;
  if (!prepare_open(f, host, NameUse::Existing)) return;
  const host::Answer<host::Opened> opened = host::open_existing(host.path, false);
  if (opened.error != 0) return set_result(opened.error);
  auto file = std::make_shared<TextReader>();
  file->fd = opened.value.fd;
  file->host_path = host.path;
  file->buffer.resize(BUFFER_BYTES);
  f.open = std::move(file);
}

// Both creates: a file there replaced, or only a new one made.
static void create_text(TextFile& f, bool must_be_new) {
  if (open_standard_stream<TextWriter>(f, 1)) return;
  HostName host;
  if (!prepare_open(f, host, NameUse::Create)) return;
  const host::Answer<host::Opened> created = must_be_new
                                                 ? host::create_new(host.path, false)
                                                 : host::create_or_truncate(host.path, false);
  if (created.error != 0) return set_result(created.error);
  auto file = std::make_shared<TextWriter>();
  file->fd = created.value.fd;
  file->host_path = host.path;
  file->buffer.resize(BUFFER_BYTES);
  f.open = std::move(file);
}

void rewrite(TextFile& f) { create_text(f, false); }

void rewrite_new(TextFile& f) { create_text(f, true); }

bool eof(TextFile& f) {
  TextReader* file = text_file_for<TextReader>(f);
  if (file == nullptr) return true;
  const int c = peek_byte(*file);
  return c == NO_MORE || c == CTRL_Z;
}

void read_line(TextFile& f, std::size_t max_chars, std::string& line, LoneLineFeed lone_lf) {
  line.clear();
  TextReader* file = text_file_for<TextReader>(f);
  if (file == nullptr) return;
  while (line.size() < max_chars) {
    const int c = peek_byte(*file);
    if (c == NO_MORE || c == CR || c == CTRL_Z) break;
    if (c == LF && lone_lf_ends_line(*file, lone_lf)) break;
    line.push_back(static_cast<char>(c));
    ++file->buffer_pos;
  }
  // The rest of the line is skipped up to and past its end: a CR with an LF directly after
  // it, a lone CR or a lone LF that ends lines. A Ctrl-Z stays where it is and keeps the
  // file at its end.
  for (;;) {
    const int c = peek_byte(*file);
    if (c == NO_MORE || c == CTRL_Z) return;
    if (c == LF) {
      ++file->buffer_pos;
      if (lone_lf_ends_line(*file, lone_lf)) return;
      continue;
    }
    if (c == CR) {
      ++file->buffer_pos;
      file->cr_taken = true;
      break;
    }
    file->buffer_pos = skip_to_line_end(*file);
  }
  if (peek_byte(*file) == LF) ++file->buffer_pos;
}

void write(TextFile& f, std::string_view text) {
  TextWriter* file = text_file_for<TextWriter>(f);
  if (file == nullptr) return;
  append_output(*file, text);
}

void write_line(TextFile& f, std::string_view text) {
  TextWriter* file = text_file_for<TextWriter>(f);
  if (file == nullptr) return;
  append_output(*file, text);
  append_output(*file, "\r\n");
}

void close(TextFile& f) {
  if (result_pending()) return;
  note_text_file(f);
  if (!f.open) return set_result(FILE_NOT_OPEN);
  std::shared_ptr<OpenFile> file = std::move(f.open);
  f.open.reset();
  if (auto* writer = dynamic_cast<TextWriter*>(file.get())) flush_output(*writer);
  const int closed = host::close_file(file->fd);
  file->fd = -1;
  if (closed != 0 && !result_pending()) set_result(closed);
}

}  // namespace dos
