// The rewrite of the document record inside the viewer's own program file at the end of a
// run with an import: the record is found by its key tag, from the position it was last
// found at, and the document lines, MAXENT and the found position are written over it.
// The file layer writes a running program file through a private copy that only the close
// puts in place, so every end before the close leaves the program file as it was.
#include "viewer/selfupdate.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/program.h"
#include "platform/short_string.h"
#include "viewer/record.h"
#include "viewer/record_search.h"
#include "viewer/viewer.h"

namespace {

dos::UntypedFile EXEFILE;
std::int32_t CURRENTPOS = 0;
std::size_t NUMWRITTEN = 0;

// Places of the file operations in the run-time error line.
constexpr std::uint32_t SITE_OPEN = 0x0E40'0010;
constexpr std::uint32_t SITE_SEARCH_SEEK = 0x0E40'0020;
constexpr std::uint32_t SITE_SEARCH_READ = 0x0E40'0030;
constexpr std::uint32_t SITE_WRITE_SEEK = 0x0E40'0040;
constexpr std::uint32_t SITE_WRITE = 0x0E40'0050;
constexpr std::uint32_t SITE_CLOSE = 0x0E40'0060;

// Where the search starts when no position is stored: the first position tried is 7441.
constexpr std::int32_t DEFAULT_SEARCH_FROM = 7440;

const std::string_view MSG_UPDATING =
    "\xAF\xAF\xCD\xCD\xAF Updating Configuration \xAE\xCD\xCD\xAE\xAE";
const std::string_view MSG_CORRUPTED = "File corrupted: Re-load from distribution disk!";
const std::string_view MSG_WRITE_ERROR =
    "\xAF\xAF\xCD\xCD\xAF Write Error: Re-load from distribution disk! \xAE";
const std::string_view MSG_NO_PROGRAM_FILE = "Program file not known: document not stored!";

// Reads the program file for the search: a seek and a block read, each under the stopping
// check.
std::size_t read_program_file(std::int64_t pos, std::uint8_t* buf, std::size_t count) {
  return dos::read_bytes_at(EXEFILE, pos, buf, count, SITE_SEARCH_SEEK, SITE_SEARCH_READ);
}

// Ends the run with a line at the cursor that the status row left, kept readable after the
// terminal is given back.
[[noreturn]] void end_with_line(std::string_view text) {
  WRITELN(text);
  platform::add_end_text(std::string(text));
  platform::HALT(7);
}

}  // namespace

// Finds the record in the program file and writes the document into it.
void UPDATECONFIG() {
  DISPLAYSTATUS(CENTER(MSG_UPDATING, 79));

  const std::string& own = platform::own_path();
  if (own.empty()) end_with_line(MSG_NO_PROGRAM_FILE);
  TMPPATH = platform::cut(own, dos::MAX_PATH);
  // The shown name is cut; the file is opened by its whole host path.
  dos::assign_host_path(EXEFILE, own);
  dos::reset(EXEFILE, 1);
  dos::io_check(SITE_OPEN);

  std::int32_t start = CONFIGOFFSET;
  if (start == 0) start = DEFAULT_SEARCH_FROM;
  std::optional<std::int64_t> found =
      find_record(read_program_file, start, TAGLEN, KEYID, CONFIGREC);
  if (!found) end_with_line(MSG_CORRUPTED);
  CURRENTPOS = static_cast<std::int32_t>(*found);

  dos::seek(EXEFILE, CURRENTPOS);
  dos::io_check(SITE_WRITE_SEEK);
  // Each line's length and counted characters; the rest of the slot keeps the file's bytes.
  for (TOPLINE = 0; TOPLINE < RECORD_LINES; ++TOPLINE) {
    const LineString& from = TXTEQU[TOPLINE];
    LineString& to = CONFIGREC.TXTSTRREC[TOPLINE];
    to.len = from.len;
    std::memcpy(to.chars, from.chars, static_cast<std::size_t>(from.length()));
  }
  CONFIGREC.OFFCNFG = CURRENTPOS - 1;
  CONFIGREC.MAXENTREC = MAXENT;

  dos::block_write(EXEFILE, &CONFIGREC, RECORD_SIZE, NUMWRITTEN);
  dos::io_check(SITE_WRITE);
  if (NUMWRITTEN != RECORD_SIZE) {
    DISPLAYERROR(MSG_WRITE_ERROR);
    platform::HALT(7);
  }
  dos::close(EXEFILE);
  dos::io_check(SITE_CLOSE);
}
