// vellix's export, import and the rewrite of its own program file, on a copy of the built
// program in a real terminal: what the export file holds, what the import stores in the
// program file at Esc, what the next start shows, and that every failed or killed update
// leaves a program file that still starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "e2e/vellix_shipped_pages.h"
#include "support/file_bytes.h"
#include "support/tmux_harness.h"

namespace {

using namespace vellix_screens;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

const std::string CORRUPTED = "File corrupted: Re-load from distribution disk!";

using file_bytes::read_all;
using file_bytes::write_all;

// Writes a file position into the record, as a damaged or foreign program file holds it.
void put_offset(std::string& bytes, std::size_t record, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    bytes[record + OFFSET_AT + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// What identifies a file's state: its inode, its modification time and its bytes.
struct FileState {
  ino_t inode = 0;
  std::int64_t mtime_ns = 0;
  std::string bytes;
  bool operator==(const FileState&) const = default;
};
FileState file_state(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          read_all(path)};
}

// A text of numbered lines, each with CR LF: "<prefix> 0" to "<prefix> count-1".
std::string numbered_text(const std::string& prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + " " + std::to_string(i) + "\r\n";
  return text;
}

// The export of lines 0 to the last line of a document, each with CR LF.
std::string export_of(const Document& doc) {
  std::string text;
  for (int i = 0; i <= doc.maxent; ++i) text += doc.lines[static_cast<std::size_t>(i)] + "\r\n";
  return text;
}

// The first pageof the edited document: its title, "Edited 0" to "Edited 22".
const Expected edited_page = screen({
    {R"(
Edited title
)", "\nS79 .\n"},
    {R"(
Edited 0
Edited 1
Edited 2
Edited 3
Edited 4
Edited 5
Edited 6
Edited 7
Edited 8
Edited 9
Edited 10
Edited 11
Edited 12
Edited 13
Edited 14
Edited 15
Edited 16
Edited 17
Edited 18
Edited 19
Edited 20
Edited 21
Edited 22
)",
      R"(
b8 .
b8 .
b8 .
b8 .
b8 .
b8 .
b8 .
b8 .
b8 .
b8 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
b9 .
)"},
    top_of_file_row});

// The first pageof the one-line import: the title over 23 empty lines.
const Expected new_title_page = screen({
    {R"(
New title
)", "\nS79 .\n"},
    {R"(























)",
      R"(
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
.
)"},
    top_of_file_row});

class VellixExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = tmux_harness::copy_binary(program_paths::vellix(), dir_.path(), "vellix");
    original_ = read_all(program_);
    record_ = record_position(original_);
    ASSERT_NE(record_, std::string::npos);
  }
  void TearDown() override { ::chmod(program_.c_str(), 0755); }

  std::string file(const std::string& name) const { return dir_.path() + "/" + name; }

  // Starts the copied program and waits for its first page.
  void start() {
    session_ = std::make_unique<Session>(tmux_harness::SessionOptions{
        .command = "./vellix", .workdir = dir_.path()});
    ASSERT_TRUE(session_->wait_for_text("Top Of File")) << session_->capture().text();
  }
  // F1, then the bar's key; waits for the bar first so that no key is taken early.
  void bar_key(const std::string& key) {
    session_->send_keys({"F1"});
    ASSERT_TRUE(session_->wait_for_text("F6:Dump Text")) << session_->capture().text();
    session_->send_keys({key});
  }
  // Waits until row 25 shows a status text of the paging loop again.
  void wait_for_page() {
    ASSERT_TRUE(session_->wait_until([](const Screen& s) {
      std::string row = s.row_text(25);
      return row.find(" Of File:") != std::string::npos;
    })) << session_->capture().text();
  }
  // Imports vellix.TXT from a fresh start and ends with Esc; answers the exit code.
  std::optional<int> import_and_end() {
    start();
    bar_key("F9");
    wait_for_page();
    session_->send_keys({"Escape"});
    return session_->wait_exit();
  }

  TempDir dir_{"vellix-exchange"};
  std::string program_;
  std::string original_;
  std::size_t record_ = 0;
  std::unique_ptr<Session> session_;
};

// Export, edit, import, store, and the next start: the whole road of an edit.
TEST_F(VellixExchange, RoundTripThroughTheExportFile) {
  Document shipped = read_document(program_);
  FileState before = file_state(program_);
  start();
  bar_key("F6");
  wait_for_page();
  session_->send_keys({"Escape"});
  ASSERT_EQ(session_->wait_exit(), 0);

  // 139 lines, each with CR LF, nothing after the last; the run never opened the program
  // file for writing.
  ASSERT_EQ(shipped.maxent, 138);
  EXPECT_EQ(read_all(file("vellix.TXT")), export_of(shipped));
  EXPECT_TRUE(file_state(program_) == before);

  // Two imports in one run: the first with long lines, the second short; the stored slots
  // keep the program file's bytes behind each length, not the first import's.
  write_all(file("vellix.TXT"), "Long title " + std::string(60, 'L') + "\r\n" +
                                    std::string(79, 'x') + "\r\n");
  start();
  bar_key("F9");
  wait_for_page();
  std::string edited = "Edited title\r\n" + numbered_text("Edited", 29);
  write_all(file("vellix.TXT"), edited);
  bar_key("F9");
  ASSERT_TRUE(session_->wait_for_text("Edited 1 ")) << session_->capture().text();
  wait_for_page();
  Document wanted;
  wanted.lines.push_back("Edited title");
  for (int i = 0; i < 29; ++i) wanted.lines.push_back("Edited " + std::to_string(i));
  wanted.lines.resize(277);
  wanted.maxent = 46;
  EXPECT_TRUE(session_->wait_until(
      [&](const Screen& s) { return matches(s, edited_page, colour_legend); }))
      << session_->capture().text();
  session_->send_keys({"Escape"});
  ASSERT_EQ(session_->wait_exit(), 0);

  std::string after = read_all(program_);
  ASSERT_EQ(after.size(), original_.size());
  EXPECT_EQ(record_position(after), record_);
  EXPECT_EQ(stored_offset(after, record_), static_cast<std::int32_t>(record_) - 1);
  Document stored = read_document(program_);
  EXPECT_EQ(stored.maxent, 46);
  for (int i = 0; i <= 46; ++i)
    EXPECT_EQ(stored.lines[static_cast<std::size_t>(i)], wanted.lines[static_cast<std::size_t>(i)]) << i;
  for (std::size_t i = 0; i < 277; ++i) {
    std::size_t slot = record_ + 31 + 80 * i;
    std::size_t length = static_cast<unsigned char>(after[slot]);
    EXPECT_EQ(after.substr(slot + 1 + length, 79 - length),
              original_.substr(slot + 1 + length, 79 - length)) << "slot " << i;
  }
  // Outside the record nothing changed.
  EXPECT_EQ(after.substr(0, record_), original_.substr(0, record_));
  EXPECT_EQ(after.substr(record_ + RECORD_BYTES), original_.substr(record_ + RECORD_BYTES));

  // The next start shows the new document; its update finds the record where it was.
  start();
  EXPECT_TRUE(session_->wait_until(
      [&](const Screen& s) { return matches(s, edited_page, colour_legend); }))
      << session_->capture().text();
  write_all(file("vellix.TXT"), "Third\r\n");
  bar_key("F9");
  wait_for_page();
  session_->send_keys({"Escape"});
  ASSERT_EQ(session_->wait_exit(), 0);
  after = read_all(program_);
  EXPECT_EQ(record_position(after), record_);
  EXPECT_EQ(stored_offset(after, record_), static_cast<std::int32_t>(record_) - 1);
  EXPECT_EQ(read_document(program_).lines[0], "Third");
}

// Imported files of the shapes that matter, each stored at Esc and read back from the
// program file.
TEST_F(VellixExchange, ImportedShapesAreStored) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::size_t, std::string>> lines;  // line index, its text
    int maxent;
    bool warning;
  };
  const std::vector<Case> cases = {
      {"an empty file", "", {{0, ""}, {23, ""}}, 23, false},
      {"30 lines", numbered_text("N", 30), {{0, "N 0"}, {29, "N 29"}, {30, ""}, {46, ""}}, 46,
       false},
      {"277 lines", numbered_text("N", 277), {{0, "N 0"}, {276, "N 276"}}, 276, false},
      {"278 lines", numbered_text("N", 278), {{0, "N 0"}, {276, "N 276"}}, 276, true},
      {"a Ctrl-Z inside", "T\r\nA\r\nB\x1A" "C\r\nD\r\n", {{1, "A"}, {2, "B"}, {3, ""}}, 23,
       false},
      // In a file without any CR an LF ends a line (files saved on Linux import too); beside
      // CRs a lone LF is a character of its line, as the export writes byte 10.
      {"a lone LF", "T\r\nA\nB\r\n", {{1, "A\nB"}, {2, ""}}, 23, false},
      {"LF line ends", "T\nA\n\nB\n", {{0, "T"}, {1, "A"}, {2, ""}, {3, "B"}, {4, ""}}, 23,
       false},
      {"a lone CR, then LF CR", "T\rA\n\rB", {{0, "T"}, {1, "A\n"}, {2, "B"}, {3, ""}}, 23,
       false},
      {"a line of 200 characters", "T\r\n" + std::string(200, 'w') + "\r\nnext\r\n",
       {{1, std::string(79, 'w')}, {2, "next"}}, 23, false},
  };
  for (const Case& c : cases) {
    write_all(program_, original_);
    write_all(file("vellix.TXT"), c.text);
    start();
    bar_key("F9");
    if (c.warning) {
      ASSERT_TRUE(session_->wait_for_text("Warning: Text may be lost!  Press \"ENTER\"."))
          << c.what << "\n" << session_->capture().text();
    } else {
      wait_for_page();
    }
    // Esc on the page ends the run; Esc on the warning ends it once the import is done.
    // Either way the update stores the document.
    session_->send_keys({"Escape"});
    EXPECT_EQ(session_->wait_exit(), 0) << c.what;
    Document stored = read_document(program_);
    ASSERT_EQ(stored.lines.size(), 277u) << c.what;
    EXPECT_EQ(stored.maxent, c.maxent) << c.what;
    for (const auto& [index, text] : c.lines)
      EXPECT_EQ(stored.lines[index], text) << c.what << ", line " << index;
  }
}

// A missing import file: the message, Esc dismisses it and the same page comes back; the
// program file is never touched.
TEST_F(VellixExchange, MissingImportFileKeepsThePage) {
  FileState before = file_state(program_);
  start();
  session_->send_keys({"NPage"});
  ASSERT_TRUE(session_->wait_for_text("Mid Of File"));
  Screen page_before = session_->capture();
  bar_key("F9");
  ASSERT_TRUE(session_->wait_for_text("File Not Found: vellix.TXT, Press \"ENTER\"."))
      << session_->capture().text();
  session_->send_keys({"Escape"});
  ASSERT_TRUE(session_->wait_until(
      [&](const Screen& s) { return s.text() == page_before.text(); }))
      << session_->capture().text();
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
  EXPECT_TRUE(file_state(program_) == before);
}

// The export with and without an earlier export and backup.
TEST_F(VellixExchange, ExportKeepsOneBackup) {
  for (bool earlier : {false, true}) {
    std::filesystem::remove(file("vellix.TXT"));
    std::filesystem::remove(file("vellix.BAK"));
    if (earlier) {
      write_all(file("vellix.TXT"), "earlier export\r\n");
      write_all(file("vellix.BAK"), "older backup\r\n");
    }
    start();
    bar_key("F6");
    wait_for_page();
    session_->send_keys({"Escape"});
    EXPECT_EQ(session_->wait_exit(), 0);
    EXPECT_EQ(read_all(file("vellix.TXT")), export_of(read_document(program_)));
    if (earlier) {
      EXPECT_EQ(read_all(file("vellix.BAK")), "earlier export\r\n");
    } else {
      EXPECT_FALSE(std::filesystem::exists(file("vellix.BAK")));
    }
  }
}

// A read-only export file: the error message; F9 to dismiss it starts the import at once,
// which reads that file.
TEST_F(VellixExchange, ReadOnlyExportFileThenF9Imports) {
  write_all(file("vellix.TXT"), "Kept title\r\nkept line\r\n");
  ::chmod(file("vellix.TXT").c_str(), 0444);
  start();
  bar_key("F6");
  ASSERT_TRUE(session_->wait_for_text("Error: Unable to open: vellix.TXT"))
      << session_->capture().text();
  session_->send_keys({"F9"});
  ASSERT_TRUE(session_->wait_for_text("Kept title")) << session_->capture().text();
  wait_for_page();
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
  EXPECT_EQ(read_all(file("vellix.TXT")), "Kept title\r\nkept line\r\n");
  EXPECT_EQ(read_document(program_).lines[1], "kept line");
}

// No stored position: the record is found by scanning, and the right position is stored.
TEST_F(VellixExchange, ZeroOffsetIsFoundByScanning) {
  std::string patched = original_;
  put_offset(patched, record_, 0);
  write_all(program_, patched);
  write_all(file("vellix.TXT"), "Scanned\r\n");
  EXPECT_EQ(import_and_end(), 0);
  std::string after = read_all(program_);
  EXPECT_EQ(stored_offset(after, record_), static_cast<std::int32_t>(record_) - 1);
  EXPECT_EQ(read_document(program_).lines[0], "Scanned");
}

// Update failures leave the program file as it was: a stored position past the record
// (nothing found: the message and exit code 7) and a read-only program file (the run-time
// error stop with access denied).
TEST_F(VellixExchange, FailedUpdatesLeaveTheProgramFile) {
  struct Case {
    const char* what;
    bool read_only;
    int exit_code;
    std::string text;
  };
  for (const Case& c : {Case{"no record past 7441", false, 7, CORRUPTED},
                        Case{"read-only program file", true, 5, "Runtime error 005 at "}}) {
    std::string patched = original_;
    if (!c.read_only) patched[record_ + 5] ^= 0x20;  // the key tag no longer the key
    ::chmod(program_.c_str(), 0755);
    write_all(program_, patched);
    if (c.read_only) ::chmod(program_.c_str(), 0555);
    FileState before = file_state(program_);
    write_all(file("vellix.TXT"), "Never stored\r\n");
    start();
    bar_key("F9");
    wait_for_page();
    session_->send_keys({"Escape"});
    EXPECT_EQ(session_->wait_exit(), c.exit_code) << c.what;
    bool shown = false;
    for (const std::string& line : session_->history_lines())
      shown = shown || line.find(c.text) != std::string::npos;
    EXPECT_TRUE(shown) << c.what << "\n" << session_->capture().text();
    EXPECT_TRUE(file_state(program_) == before) << c.what;
    // No private copy is left behind in the program's directory.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      (void)e;
      ++entries;
    }
    EXPECT_EQ(entries, 2) << c.what;  // the program and vellix.TXT
  }
}

// Whether the update's private copy of the program file exists: a file in the directory
// besides the program and the export, or a file of that directory that the program holds
// open without a name.
bool private_copy_present(const std::string& dir, int pid) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name != "vellix" && name != "vellix.TXT") return true;
  }
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target.rfind(dir + "/", 0) == 0 && target.find(" (deleted)") != std::string::npos &&
        target.find("/vellix (deleted)") == std::string::npos)
      return true;
  }
  return false;
}

// Killed at some moment of the update, the program file still starts and holds either the
// old or the new document, and once the viewer has run again nothing of the killed update
// is left. The moments: as soon as the private copy exists, and a sweep of delays after Esc
// around the time the update runs.
TEST_F(VellixExchange, KilledDuringTheUpdateLeavesAWorkingProgramFile) {
  const std::string old_title = read_document(program_).lines[0];
  write_all(file("vellix.TXT"), "New title\r\n");
  for (int delay_ms : {-1, -1, -1, 0, 10, 20, 25, 30, 35, 40, 50, 70, 100}) {
    write_all(program_, original_);
    start();
    bar_key("F9");
    ASSERT_TRUE(session_->wait_for_text("New title"));
    wait_for_page();
    int pid = session_->program_pid();
    ASSERT_GT(pid, 0);
    session_->send_keys({"Escape"});
    if (delay_ms < 0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!private_copy_present(dir_.path(), pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    }
    ::kill(pid, SIGKILL);
    session_->wait_exit();
    const Document doc = read_document(program_);
    ASSERT_EQ(doc.lines.size(), 277u) << delay_ms;
    EXPECT_TRUE(doc.lines[0] == old_title || doc.lines[0] == "New title")
        << delay_ms << ": " << doc.lines[0];
    session_ = std::make_unique<Session>(tmux_harness::SessionOptions{
        .command = "./vellix", .workdir = dir_.path()});
    const Expected shown = doc.lines[0] == old_title
                               ? screen({shipped_title, shipped_lines_from_1, top_of_file_row})
                               : new_title_page;
    EXPECT_TRUE(session_->wait_until(
        [&](const Screen& s) { return matches(s, shown, colour_legend); }))
        << delay_ms << "\n" << session_->capture().text();
    session_->send_keys({"Escape"});
    EXPECT_EQ(session_->wait_exit(), 0);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      if (name != "vellix" && name != "vellix.TXT") left.push_back(name);
    }
    EXPECT_TRUE(left.empty()) << delay_ms << ": " << left.front();
  }
}

}  // namespace
