// Fuzz target: the viewer's import (import_text over the DOS text-file reader) on any bytes as
// the text file. The import runs headless on a file in one temporary directory; afterwards
// the document must be what the line rules make of those bytes (lines end at a CR, or at a
// lone LF in a text without any CR, an LF after the CR belongs to the line end, Ctrl-Z ends
// the text, 79 characters of a line, at most 277 lines), filled to whole pages of 23, with
// lines after the last line untouched.
//
// The input's first byte chooses how the rest becomes the file: even, the bytes as they
// are; odd, runs of three bytes (value, count low, count high) that repeat the value, so
// that short inputs make files of many kilobytes whose line ends fall on the reader's
// buffer boundaries.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/seams.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/console.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/headless_presenter.h"
#include "platform/pc/program.h"
#include "viewer/exchange.h"
#include "viewer/record.h"
#include "viewer/viewer.h"

namespace {

using namespace viewer;

constexpr std::size_t MAX_FILE_BYTES = 256 * 1024;
constexpr int LINES_TAKEN = 277;
constexpr std::size_t LINE_CHARS = 79;
constexpr char STALE_CHAR = '~';

std::filesystem::path work_dir;
// The import file by its full name: the working directory stays the fuzzer's, whose
// corpus and artifact names may be relative to it.
std::string import_name;

// The directory is ours for the whole run and goes when the run ends.
void remove_work_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(work_dir, ignored);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "import fuzz: %s\n", what);
  std::abort();
}

// The file's bytes from the input.
std::string file_bytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  if ((data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes;
  for (std::size_t i = 1; i + 3 <= size && bytes.size() < MAX_FILE_BYTES; i += 3) {
    const std::size_t count = 1 + (data[i + 1] | (static_cast<std::size_t>(data[i + 2]) << 8));
    bytes.append(std::min(count, MAX_FILE_BYTES - bytes.size()), static_cast<char>(data[i]));
  }
  return bytes;
}

void write_import_file(const std::string& bytes) {
  const int fd = ::open(import_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create the import file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) fail("cannot write the import file");
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
}

struct Expected {
  std::vector<std::string> lines;
  bool more = false;  // text left after the lines taken: the warning
};

// The lines as the import's rules describe them, read plainly from the whole file.
Expected plain_lines(const std::string& bytes) {
  Expected e;
  std::size_t end = bytes.find('\x1A');
  if (end == std::string::npos) end = bytes.size();
  const bool lf_ends_lines = bytes.substr(0, end).find('\r') == std::string::npos;
  const char* const line_ends = lf_ends_lines ? "\r\n" : "\r";
  std::size_t pos = 0;
  while (pos < end && e.lines.size() < LINES_TAKEN) {
    std::size_t line_end = bytes.find_first_of(line_ends, pos);
    if (line_end == std::string::npos || line_end > end) line_end = end;
    e.lines.push_back(bytes.substr(pos, std::min(line_end - pos, LINE_CHARS)));
    pos = line_end;
    if (pos < end) {
      const bool cr = bytes[pos] == '\r';
      ++pos;
      if (cr && pos < end && bytes[pos] == '\n') ++pos;
    }
  }
  e.more = pos < end;
  return e;
}

// The last body line: the smallest multiple of 23 that is at least 23 and at least the
// last line read, at most 276.
int expected_maxent(int lines_read) {
  int counter = lines_read - 1;
  while (counter < 23) ++counter;
  while (counter % 23 != 0 && counter < 276) ++counter;
  return counter;
}

// Every slot full of a character that no import file is made of here, so that a line the
// import should have emptied or left alone shows.
void stale_document() {
  for (LineString& line : vellix_document_record.lines) {
    line.len = LINE_CHARS;
    std::fill(std::begin(line.chars), std::end(line.chars), STALE_CHAR);
  }
  vellix_document_record.last_line = 138;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/tmp/vellix-import-fuzz-XXXXXX";
  if (mkdtemp(templ) == nullptr) fail("cannot make the import directory");
  work_dir = templ;
  import_name = (work_dir / "IMPORT.TXT").string();
  std::atexit(remove_work_dir);
  test_seams::set_halt_throws(true);
  test_seams::set_own_path((work_dir / "vellix").string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = file_bytes(data, size);
  write_import_file(bytes);

  // One Enter in the script dismisses the warning; the break flag is clear.
  test_seams::reset_break();
  console::start(std::make_unique<platform::HeadlessPresenter>(
      std::vector<std::uint8_t>{keys::ENTER}));
  stale_document();
  viewer::ViewerState state;
  state.export_file.path = import_name;
  dos::io_result();

  std::optional<std::uint8_t> key;
  try {
    key = viewer::import_text(state);
  } catch (const test_seams::ProgramExit& end) {
    std::fprintf(stderr, "import fuzz: the import ended the program with %d\n", end.exit_code);
    std::abort();
  } catch (const platform::ScriptExhausted&) {
    fail("the import waited for more than one key");
  }

  if (!state.imported) fail("the import did not mark the state imported");
  if (dos::io_result() != 0) fail("the import left an I/O result pending");

  const Expected want = plain_lines(bytes);
  const int maxent = vellix_document_record.last_line;
  if (maxent < 23 || maxent > 276 || maxent % 23 != 0)
    fail("the last line out of bounds or off a page");
  if (maxent != expected_maxent(static_cast<int>(want.lines.size()))) fail("wrong last line");
  if (key != (want.more ? std::optional<std::uint8_t>(keys::ENTER) : std::nullopt))
    fail("the warning came or stayed away wrongly");

  for (int i = 0; i < RECORD_LINES; ++i) {
    const LineString& line = vellix_document_record.lines[i];
    if (line.len > LINE_CHARS) fail("a line longer than 79 characters");
    if (i < static_cast<int>(want.lines.size())) {
      if (line.view() != want.lines[static_cast<std::size_t>(i)]) fail("a line read wrongly");
    } else if (i <= maxent) {
      if (line.len != 0) fail("a filling line is not empty");
    } else if (line.len != LINE_CHARS ||
               std::any_of(std::begin(line.chars), std::end(line.chars),
                           [](char c) { return c != STALE_CHAR; })) {
      fail("a line after vellix_document_record.last_line was changed");
    }
  }
  return 0;
}
