// The export of the document to its text file (keeping one backup of the previous export)
// and the import of an edited text file back into the document.
#include "viewer/exchange.h"

#include <string>

#include "common/fileof.h"
#include "platform/dos_files.h"
#include "platform/host_names.h"
#include "platform/program.h"
#include "platform/short_string.h"
#include "viewer/record.h"
#include "viewer/viewer.h"

namespace {

// The one text file of the export and the import; open only while one of them runs.
dos::TextFile TXTFILE;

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

// The body lines of a screen page; an import fills the document to whole pages.
constexpr int PAGE_LINES = 23;

exchange::Target target = exchange::Target::NamedWithBackup;

// Binds TXTFILE to the file of the export or the import; the empty name is the standard
// stream.
void bind_exchange_file() {
  dos::assign(TXTFILE, target == exchange::Target::StandardStreams ? std::string() : TMPPATH);
}

}  // namespace

// The directory and the extension of the program's path are not used.
void name_exchange_file() {
  // The host name's letters as the screen and the DOS names hold them, so that the cut to
  // eight keeps whole letters.
  FSPLIT(dos::dos_name_of_host_path(platform::own_path()), TMPDIR, TMPNAME, TMPEXT);
  TMPPATH = platform::cut(TMPNAME + ".TXT", 79);
}

namespace exchange {

void set_target(Target new_target) { target = new_target; }

}  // namespace exchange

// Writes lines 0 to MAXENT, each with CR LF; the previous export becomes the backup and the
// backup before it is erased. A program file whose own name is the backup's or the export's
// (vellix.bak, notes.txt) stops the export before anything is changed.
void DUMPTEXT() {
  DISPLAYSTATUS(" \xAF\xAF\xCD\xCD\xAF Dumping Text To: " + TMPPATH);
  std::string BAKPATH = platform::cut(TMPNAME + ".BAK", dos::MAX_PATH);
  dos::refuse_own_program_file(BAKPATH);
  dos::refuse_own_program_file(TMPPATH);
  dos::io_check(SITE_OWN_PROGRAM_FILE);

  if (target == exchange::Target::NamedWithBackup) {
    if (FILEOF(BAKPATH)) {
      dos::UntypedFile backup;
      dos::assign(backup, BAKPATH);
      dos::erase(backup);
      dos::io_check(SITE_ERASE_BACKUP);
    }
    if (FILEOF(TMPPATH)) {
      dos::UntypedFile previous;
      dos::assign(previous, TMPPATH);
      dos::rename(previous, BAKPATH);
      dos::io_check(SITE_RENAME_TO_BACKUP);
    }
  }

  bind_exchange_file();
  dos::rewrite(TXTFILE);
  if (dos::IORESULT() != 0) {
    DISPLAYERROR(" \xAF\xAF\xCD\xCD\xAF Error: Unable to open: " + TMPPATH);
    return;
  }
  // A damaged MAXENT above the last slot exports no line past the record.
  int last = maxent_in_bounds();
  for (LINENUM = 0; LINENUM <= last; ++LINENUM) {
    dos::write_line(TXTFILE, TXTEQU[LINENUM].view());
    dos::io_check(SITE_WRITE_LINE);
  }
  dos::close(TXTFILE);
  dos::io_check(SITE_CLOSE_EXPORT);
}

// Reads at most 277 lines of at most 79 characters into lines 0 to 276, warns when the file
// holds more, and fills the last page with empty lines so that MAXENT is a multiple of 23.
void LOADTEXT() {
  DISPLAYSTATUS(" \xAF\xAF\xCD\xCD\xAF Loading Text From: " + TMPPATH);

  bind_exchange_file();
  dos::reset(TXTFILE);
  if (dos::IORESULT() != 0) {
    DISPLAYERROR(" \xAF\xAF\xCD\xCD\xAF File Not Found: " + TMPPATH + ", Press \"ENTER\".");
    KBKEY = ENTK;
    return;
  }

  std::string line;
  LINENUM = -1;
  for (;;) {
    bool at_end = dos::eof(TXTFILE);
    dos::io_check(SITE_END_TEST);
    if (at_end || LINENUM >= MAXENT_MAX) break;
    ++LINENUM;
    dos::read_line(TXTFILE, LINE_MAX_CHARS, line);
    dos::io_check(SITE_READ_LINE);
    TXTEQU[LINENUM].assign(line);
  }
  bool more = !dos::eof(TXTFILE);
  dos::io_check(SITE_END_TEST_AFTER);
  if (more) DISPLAYERROR(" \xAF\xAF\xCD\xCD\xAF Warning: Text may be lost!  Press \"ENTER\".");

  dos::close(TXTFILE);
  dos::io_check(SITE_CLOSE_IMPORT);

  while (LINENUM < PAGE_LINES) {
    ++LINENUM;
    TXTEQU[LINENUM].len = 0;
  }
  while (LINENUM % PAGE_LINES != 0 && LINENUM < MAXENT_MAX) {
    ++LINENUM;
    TXTEQU[LINENUM].len = 0;
  }
  MAXENT = LINENUM;
  UPDATED = true;
}
