// The export of the document to its text file (keeping one backup of the previous export)
// and the import of an edited text file back into the document.
#include "viewer/exchange.h"

#include <cstdio>
#include <string>

#include "common/fileof.h"
#include "common/script_use.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/host_names.h"
#include "platform/pc/cp437.h"
#include "platform/pc/program.h"
#include "platform/pc/short_string.h"
#include "viewer/record.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

// Places of the file operations in the run-time error line.
constexpr std::uint32_t SITE_ERASE_BACKUP = 0x0E30'0010;
constexpr std::uint32_t SITE_RENAME_TO_BACKUP = 0x0E30'0020;
constexpr std::uint32_t SITE_WRITE_LINE = 0x0E30'0030;
constexpr std::uint32_t SITE_CLOSE_EXPORT = 0x0E30'0040;
constexpr std::uint32_t SITE_END_TEST = 0x0E30'0050;
constexpr std::uint32_t SITE_READ_LINE = 0x0E30'0060;
constexpr std::uint32_t SITE_END_TEST_AFTER = 0x0E30'0070;
constexpr std::uint32_t SITE_CLOSE_IMPORT = 0x0E30'0080;
constexpr std::uint32_t SITE_OWN_PROGRAM_FILE = 0x0E30'0090;
constexpr std::uint32_t SITE_OPEN_IMPORT = 0x0E30'00A0;

// Binds the text file to the file of the export or the import; the empty name is the
// standard stream.
void bind_exchange_file(dos::TextFile& text_file, const ExportFile& file) {
  if (file.target == ExchangeTarget::HostPath) return dos::assign_host_path(text_file, file.path);
  dos::assign(text_file, file.target == ExchangeTarget::StandardStreams
                             ? std::string()
                             : file.path);
}

// The bytes of one UTF-8 character at most: a line of 79 characters is read whole within
// 79 times as many bytes.
constexpr std::size_t UTF8_CHAR_BYTES_MAX = 4;
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// One line in the exchanged form: the bytes themselves and CR LF, or their glyphs in UTF-8
// and LF.
void write_document_line(dos::TextFile& text_file, const ExportFile& file,
                         std::string_view line) {
  if (file.form == TextForm::Cp437) return dos::write_line(text_file, line);
  const std::string text =
      platform::cp437_to_text(line, true, platform::AsciiKept::Printable) + '\n';
  dos::write(text_file, text);
}

// A UTF-8 line that code page 437 cannot hold, or that holds the glyph of byte 13 or 26:
// where and what, kept in the state.
void refuse_utf8_line(ViewerState& state, int line_number, const platform::Cp437Text& read) {
  Refusal refusal;
  refusal.line = line_number;
  if (const std::size_t at = read.bytes.find_first_of("\r\x1A"); at != std::string::npos) {
    // The glyphs of CR and Ctrl-Z: the plain form could not hold the line (a CR ends it,
    // a Ctrl-Z ends the text), so the next plain export would lose the document behind it.
    refusal.what = read.bytes[at] == '\r'
                       ? "'\xE2\x99\xAA' is byte 13, which ends a line in plain text"
                       : "'\xE2\x86\x92' is byte 26, which ends plain text";
    refusal.column = at + 1;
  } else if (read.undecoded_offset) {
    refusal.what = "is not UTF-8";
    refusal.column = read.undecoded_column;
  } else {
    refusal.what = "'" + std::string(read.lacking_char) + "' has no code page 437 byte";
    refusal.column = read.lacking_column;
  }
  state.refusal = std::move(refusal);
}

// Counts a line that the import cuts at 79 characters.
void note_cut(ViewerState& state, int index) {
  if (state.lines_cut++ == 0) state.first_line_cut = index + 1;
}

// The characters of a UTF-8 text: its bytes that start one.
std::size_t utf8_chars(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Reads the next line into line in the exchanged form: at most 79 characters, the rest of
// the line skipped. UTF-8 is read back through the screen's glyphs, the byte-order mark of
// the first line dropped. False when the line was refused (state.refusal says why).
bool read_document_line(ViewerState& state, int index, std::string& line) {
  dos::TextFile& text_file = state.exchange_file;
  const ExportFile& file = state.export_file;
  if (file.form == TextForm::Cp437) {
    // One character more than a line holds tells a line that is cut from one that fits.
    dos::read_line(text_file, LINE_MAX_CHARS + 1, line);
    if (line.size() > LINE_MAX_CHARS) {
      line.resize(LINE_MAX_CHARS);
      note_cut(state, index);
    }
    return true;
  }
  dos::read_line(text_file, (LINE_MAX_CHARS + 1) * UTF8_CHAR_BYTES_MAX, line,
                 dos::LoneLineFeed::EndsLine);
  dos::io_check(SITE_READ_LINE);  // a failed read stops the run before the line is judged
  std::string_view text = line;
  if (index == 0 && text.starts_with(UTF8_BYTE_ORDER_MARK))
    text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  platform::Cp437Text read = platform::cp437_of_text(
      text, platform::TextEncoding::Utf8, platform::ControlGlyphs::AreBytes, LINE_MAX_CHARS);
  if (read.lacking_offset || read.undecoded_offset ||
      read.bytes.find_first_of("\r\x1A") != std::string::npos) {
    refuse_utf8_line(state, index + 1, read);
    return false;
  }
  if (utf8_chars(text) > LINE_MAX_CHARS) note_cut(state, index);
  line = std::move(read.bytes);
  return true;
}

}  // namespace

std::string refusal_line(const ViewerState& state) {
  const ExportFile& file = state.export_file;
  const std::string name = file.target == ExchangeTarget::StandardStreams ? std::string("-")
                           : file.target == ExchangeTarget::HostPath
                               ? file.path
                               : script::shown_text(dos::shown_name(file.path));
  const Refusal& refusal = state.refusal.value();
  return "vellix: " + name + ": line " + std::to_string(refusal.line) + ", column " +
         std::to_string(refusal.column) + ": " + refusal.what;
}

// The directory and the extension of the program's path are not used.
void name_export_file(ExportFile& file) {
  // The host name's letters as the screen and the DOS names hold them, so that the cut to
  // eight keeps whole letters.
  const std::string own = dos::dos_name_of_host_path(platform::own_path());
  std::string dir;
  std::string ext;
  dos::split_path(own, dir, file.name, ext);
  // split_path counts bytes; a name held as host bytes (a letter code page 437 lacks) is cut
  // at its eighth whole letter instead.
  const std::size_t separator = own.find_last_of("\\/:");  // npos + 1 is 0: no directory
  const std::string_view last = std::string_view(own).substr(separator + 1);
  if (dos::holds_host_bytes(last)) file.name = dos::cut_letters(last.substr(0, last.find('.')), 8);
  file.path = platform::cut(file.name + ".TXT", 79);
}

// Writes lines 0 to the last line, each with CR LF; the previous export becomes the backup
// and the backup before it is erased. A program file whose own name is the backup's or the
// export's (vellix.bak, notes.txt) stops the export before anything is changed.
std::optional<std::uint8_t> export_text(ViewerState& state) {
  const ExportFile& file = state.export_file;
  const std::string shown_path = dos::shown_name(file.path);
  show_status(state, " \xAF\xAF\xCD\xCD\xAF Dumping Text To: " + shown_path);
  console::present_before_step();
  const std::string backup_path = platform::cut(file.name + ".BAK", dos::MAX_PATH);
  if (file.target != ExchangeTarget::HostPath) {
    dos::refuse_own_program_file(backup_path);
    dos::refuse_own_program_file(file.path);
    dos::io_check(SITE_OWN_PROGRAM_FILE);
  }

  if (file.target == ExchangeTarget::NamedWithBackup) {
    if (common::can_open_read_write(backup_path)) {
      dos::UntypedFile backup;
      dos::assign(backup, backup_path);
      dos::erase(backup);
      dos::io_check(SITE_ERASE_BACKUP);
    }
    if (common::can_open_read_write(file.path)) {
      dos::UntypedFile previous;
      dos::assign(previous, file.path);
      dos::rename(previous, backup_path);
      dos::io_check(SITE_RENAME_TO_BACKUP);
    }
  }

  bind_exchange_file(state.exchange_file, file);
  // After the backup's rename the name is free: a file there by now is not ours to write.
  if (file.target == ExchangeTarget::NamedWithBackup) {
    dos::rewrite_new(state.exchange_file);
  } else {
    dos::rewrite(state.exchange_file);
  }
  if (dos::io_result() != 0)
    return show_message(state, " \xAF\xAF\xCD\xCD\xAF Error: Unable to open: " + shown_path);
  // A damaged last line above the last slot exports no line past the record.
  const int last = last_line_in_bounds(state.document);
  for (int index = 0; index <= last; ++index) {
    write_document_line(state.exchange_file, file, state.document.lines[index].view());
    dos::io_check(SITE_WRITE_LINE);
  }
  dos::close(state.exchange_file);
  dos::io_check(SITE_CLOSE_EXPORT);
  return std::nullopt;
}

// Reads at most 277 lines of at most 79 characters into lines 0 to 276, warns when the file
// holds more, and fills the last page with empty lines so that the last line is a multiple
// of 23.
std::optional<std::uint8_t> import_text(ViewerState& state) {
  const ExportFile& file = state.export_file;
  LineString (&lines)[RECORD_LINES] = state.document.lines;
  const std::string shown_path = dos::shown_name(file.path);
  show_status(state, " \xAF\xAF\xCD\xCD\xAF Loading Text From: " + shown_path);
  console::present_before_step();

  bind_exchange_file(state.exchange_file, file);
  dos::reset(state.exchange_file);
  const int opened = dos::io_result();
  // No descriptor left or a write-protected disk is no missing file: it stops the run.
  if (dos::is_system_failure(opened)) dos::stop_with_error(opened, SITE_OPEN_IMPORT);
  if (opened != 0) {
    show_message(state,
                 " \xAF\xAF\xCD\xCD\xAF File Not Found: " + shown_path + ", Press \"ENTER\".");
    return keys::ENTER;
  }

  std::string line;
  int last = -1;
  for (;;) {
    const bool at_end = dos::eof(state.exchange_file);
    dos::io_check(SITE_END_TEST);
    if (at_end || last >= LAST_LINE_MAX) break;
    ++last;
    if (!read_document_line(state, last, line)) {
      // A refused text ends the import at once; the caller ends the run or has the text
      // edited again, so the lines already read never count.
      dos::close(state.exchange_file);
      return std::nullopt;
    }
    dos::io_check(SITE_READ_LINE);
    lines[last].assign(line);
  }
  const bool more = !dos::eof(state.exchange_file);
  dos::io_check(SITE_END_TEST_AFTER);
  std::optional<std::uint8_t> key;
  if (more)
    key = show_message(state, " \xAF\xAF\xCD\xCD\xAF Warning: Text may be lost!  Press \"ENTER\".");

  dos::close(state.exchange_file);
  dos::io_check(SITE_CLOSE_IMPORT);

  while (last < PAGE_LINES) {
    ++last;
    lines[last].len = 0;
  }
  while (last % PAGE_LINES != 0 && last < LAST_LINE_MAX) {
    ++last;
    lines[last].len = 0;
  }
  state.document.last_line = static_cast<std::int16_t>(last);
  state.imported = true;
  return key;
}

}  // namespace viewer
