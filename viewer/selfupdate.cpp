// The rewrite of the document record inside the viewer's own program file at the end of a
// run with an import: the record is found by its key tag, from the position it was last
// found at (and from the first position when it moved before that), and the document
// lines, the last line and the found position are written over it.
// The file layer writes a running program file through a private copy that only the close
// puts in place, so every end before the close leaves the program file as it was.
#include "viewer/selfupdate.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/pc/console.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/program.h"
#include "platform/pc/short_string.h"
#include "viewer/record.h"
#include "viewer/record_search.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

// Places of the file operations in the run-time error line.
constexpr std::uint32_t SITE_OPEN = 0x0E40'0010;
constexpr std::uint32_t SITE_SEARCH_SEEK = 0x0E40'0020;
constexpr std::uint32_t SITE_SEARCH_READ = 0x0E40'0030;
constexpr std::uint32_t SITE_WRITE_SEEK = 0x0E40'0040;
constexpr std::uint32_t SITE_WRITE = 0x0E40'0050;
constexpr std::uint32_t SITE_CLOSE = 0x0E40'0060;

constexpr std::string_view MSG_UPDATING =
    "\xAF\xAF\xCD\xCD\xAF Updating Configuration \xAE\xCD\xCD\xAE\xAE";
constexpr std::string_view MSG_CORRUPTED = "File corrupted: Re-load from distribution disk!";
constexpr std::string_view MSG_WRITE_ERROR =
    "\xAF\xAF\xCD\xCD\xAF Write Error: Re-load from distribution disk! \xAE";
constexpr std::string_view MSG_NO_PROGRAM_FILE = "Program file not known: document not stored!";
constexpr std::string_view MSG_PROGRAM_FILE_REPLACED =
    "Program file replaced since the start: document not stored!";

// Ends the run with a line at the cursor that the status row left, kept readable after the
// terminal is given back.
[[noreturn]] void end_with_line(std::string_view text, std::string why) {
  console::write_line(text);
  platform::add_end_text(std::string(text));
  platform::add_end_text("vellix: " + why, platform::EndTextForm::HostText);
  platform::halt(7);
}

}  // namespace

// Finds the record in the program file and writes the document into it.
void store_document(ViewerState& state) {
  show_status(state, center(MSG_UPDATING, 79));
  console::present_before_step();

  const std::string& own = platform::own_path();
  if (own.empty()) end_with_line(MSG_NO_PROGRAM_FILE, "the system names no file of this program");
  // Another program put another file under the program's name since the start (a second
  // viewer's update, or another user's file): nothing is written, into neither file.
  if (dos::own_program_file_replaced()) {
    show_status(state, center(MSG_PROGRAM_FILE_REPLACED, 79));
    platform::add_end_text(std::string(MSG_PROGRAM_FILE_REPLACED));
    platform::add_end_text("vellix: " + own + ": another file has taken the program file's name",
                           platform::EndTextForm::HostText);
    platform::halt(7);
  }
  // The file is opened by its whole host path, and only while it is the file that runs.
  dos::assign_own_program_file(state.program_file);
  dos::reset(state.program_file, 1);
  dos::io_check(SITE_OPEN);

  // The search reads the file by a seek and a block read, each under the stopping check.
  const common::ReadAt read_program_file = [&state](std::int64_t pos, std::uint8_t* buf,
                                                    std::size_t count) {
    return dos::read_bytes_at(state.program_file, pos, buf, count, SITE_SEARCH_SEEK,
                              SITE_SEARCH_READ);
  };
  // The search starts one byte after the stored position; none stored, it tries 7441 first.
  // A record that moved before the stored position (a stripped program file) is looked for
  // once more from 7441.
  // The record as the file holds it; only its lines, last line and position are replaced.
  auto stored = std::make_unique<DocumentRecord>();
  const std::optional<std::int64_t> found =
      find_stored_record(read_program_file, state.document.position_before_record,
                         tag_head(shipped_key_tag()), shipped_key_tag(), *stored);
  if (!found) end_with_line(MSG_CORRUPTED, own + ": no whole document record with its key tag");
  const auto record_position = static_cast<std::int32_t>(*found);

  dos::seek(state.program_file, record_position);
  dos::io_check(SITE_WRITE_SEEK);
  // Each line's length and counted characters; the rest of the slot keeps the file's bytes.
  for (int index = 0; index < RECORD_LINES; ++index) {
    const LineString& from = state.document.lines[index];
    LineString& to = stored->lines[index];
    to.len = from.len;
    std::memcpy(to.chars, from.chars, static_cast<std::size_t>(from.length()));
  }
  stored->position_before_record = record_position - 1;
  stored->last_line = state.document.last_line;

  std::size_t bytes_written = 0;
  dos::block_write(state.program_file, stored.get(), RECORD_SIZE, bytes_written);
  dos::io_check(SITE_WRITE);
  if (bytes_written != RECORD_SIZE) {
    const std::string why = "vellix: " + own + ": " + dos::short_write_reason();
    show_message(state, MSG_WRITE_ERROR);
    // The box waits for a key; what it said stays readable after the screen is given back.
    if (!state.messages_to_standard_error)
      platform::add_end_text(std::string(message_line(MSG_WRITE_ERROR)));
    platform::add_end_text(why, platform::EndTextForm::HostText);
    platform::halt(7);
  }
  dos::close(state.program_file);
  dos::io_check(SITE_CLOSE);
  // A break during the work ends the run now, as every break does, with the new program
  // file in place: the update is installed whole or not at all, so it is let finish.
  console::check_break();
}

}  // namespace viewer
