// The export of the document to its text file (keeping one backup of the previous export)
// and the import of an edited text file back into the document.
#include "viewer/exchange.h"

#include <string>

#include "common/fileof.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_names.h"
#include "platform/dos/dos_paths.h"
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

// Binds the text file to the file of the export or the import; the empty name is the
// standard stream.
void bind_exchange_file(dos::TextFile& text_file, const ExportFile& file) {
  dos::assign(text_file, file.target == ExchangeTarget::StandardStreams
                             ? std::string()
                             : file.path);
}

}  // namespace

// The directory and the extension of the program's path are not used.
void name_export_file(ExportFile& file) {
  // The host name's letters as the screen and the DOS names hold them, so that the cut to
  // eight keeps whole letters.
  std::string dir;
  std::string ext;
  dos::split_path(dos::dos_name_of_host_path(platform::own_path()), dir, file.name, ext);
  file.path = platform::cut(file.name + ".TXT", 79);
}

// Writes lines 0 to the last line, each with CR LF; the previous export becomes the backup
// and the backup before it is erased. A program file whose own name is the backup's or the
// export's (vellix.bak, notes.txt) stops the export before anything is changed.
std::optional<std::uint8_t> export_text(ViewerState& state) {
  const ExportFile& file = state.export_file;
  show_status(state, " \xAF\xAF\xCD\xCD\xAF Dumping Text To: " + file.path);
  const std::string backup_path = platform::cut(file.name + ".BAK", dos::MAX_PATH);
  dos::refuse_own_program_file(backup_path);
  dos::refuse_own_program_file(file.path);
  dos::io_check(SITE_OWN_PROGRAM_FILE);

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
  dos::rewrite(state.exchange_file);
  if (dos::io_result() != 0)
    return show_message(state, " \xAF\xAF\xCD\xCD\xAF Error: Unable to open: " + file.path);
  // A damaged last line above the last slot exports no line past the record.
  const int last = last_line_in_bounds(state.document);
  for (int index = 0; index <= last; ++index) {
    dos::write_line(state.exchange_file, state.document.lines[index].view());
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
  show_status(state, " \xAF\xAF\xCD\xCD\xAF Loading Text From: " + file.path);

  bind_exchange_file(state.exchange_file, file);
  dos::reset(state.exchange_file);
  if (dos::io_result() != 0) {
    show_message(state,
                 " \xAF\xAF\xCD\xCD\xAF File Not Found: " + file.path + ", Press \"ENTER\".");
    return keys::ENTER;
  }

  std::string line;
  int last = -1;
  for (;;) {
    const bool at_end = dos::eof(state.exchange_file);
    dos::io_check(SITE_END_TEST);
    if (at_end || last >= LAST_LINE_MAX) break;
    ++last;
    dos::read_line(state.exchange_file, LINE_MAX_CHARS, line);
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
