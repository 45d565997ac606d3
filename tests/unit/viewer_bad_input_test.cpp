// Import files that are no text files at all: directories, FIFOs with and without a writer,
// endless devices, a sparse file of 2 GiB without a line end; and documents holding every
// byte value, through the export and the import and onto the page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/exchange_fixture.h"
#include "support/sparse_file.h"
#include "support/viewer_run.h"
#include "viewer/exchange.h"

namespace {

using namespace exchange_test;
namespace fs = std::filesystem;

const std::string NOT_FOUND =
    " \xAF\xAF\xCD\xCD\xAF File Not Found: vellix.TXT, Press \"ENTER\".";

// A writer on the other end of a FIFO, the way a shell's `printf ... > fifo` is one: it
// blocks in its open until a reader comes, writes a few lines and closes. The destructor
// plays that reader when the import never came, so that the writer is never left hanging.
class BlockedFifoWriter {
 public:
  explicit BlockedFifoWriter(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      const std::string lines = "From a pipe\r\nsecond\r\n";
      (void)!::write(fd, lines.data(), lines.size());
      opened_ = true;
      ::close(fd);
    });
  }
  BlockedFifoWriter(const BlockedFifoWriter&) = delete;
  BlockedFifoWriter& operator=(const BlockedFifoWriter&) = delete;
  ~BlockedFifoWriter() {
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The writer writes before it says it is open, so the reader stays until then.
    while (reader >= 0 && !opened_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (reader >= 0) ::close(reader);
    thread_.join();
  }

 private:
  std::string path_;
  std::atomic<bool> opened_{false};
  std::thread thread_;
};

// Ends the test program with a message when an import blocks: a hang must fail the test,
// not keep it waiting until the test runner gives up.
class HangWatchdog {
 public:
  explicit HangWatchdog(unsigned seconds) {
    std::signal(SIGALRM, [](int) {
      constexpr char text[] = "\nthe import blocked: no answer within the watchdog's time\n";
      (void)!::write(2, text, sizeof text - 1);
      _exit(1);
    });
    alarm(seconds);
  }
  ~HangWatchdog() {
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
  }
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;
};

class BadImport : public ExchangeFixture {
 protected:
  // Runs the import as the command bar's F9 does; the document record must come out as it
  // went in, with the message for a file that cannot be opened and Enter left pending.
  void expect_refused(const std::string& what) {
    numbered_document(138);
    state_.imported = false;
    DocumentRecord before;
    std::memcpy(&before, &document, sizeof before);
    start_console({keys::ESC});
    {
      HangWatchdog watchdog(20);
      EXPECT_EQ(run_import(), std::nullopt) << what;
    }
    EXPECT_EQ(std::memcmp(&before, &document, sizeof before), 0) << what;
    EXPECT_FALSE(state_.imported) << what;
    EXPECT_EQ(answered_key_, keys::ENTER) << what;
    EXPECT_EQ(screen_row(25).substr(0, NOT_FOUND.size()), NOT_FOUND) << what;
  }
};

// None of these is a regular file: the import refuses each at its open, as DOS refuses a
// directory, and so never waits for a writer or reads an endless device.
TEST_F(BadImport, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
  const std::string name = path("vellix.TXT").string();
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  int held_writer = -1;
  const std::vector<Case> cases = {
      {"a directory", [&] { fs::create_directory(name); }},
      {"a link to a directory", [&] { fs::create_directory_symlink(dir_, name); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", name); }},
      {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", name); }},
      {"a FIFO without a writer", [&] { ASSERT_EQ(mkfifo(name.c_str(), 0666), 0); }},
      // A writer that holds the FIFO open and has written lines that nobody reads: a reader
      // would get them and then wait for ever for the end.
      {"a FIFO whose writer never closes",
       [&] {
         ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
         held_writer = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
         ASSERT_GE(held_writer, 0);
         ASSERT_EQ(::write(held_writer, "T\r\nA\r\n", 6), 6);
       }},
  };
  for (const Case& c : cases) {
    fs::remove_all(name);
    c.make();
    expect_refused(c.what);
    if (held_writer >= 0) ::close(held_writer);
    held_writer = -1;
  }

  // A writer that blocks in its open until a reader comes, then writes a few lines.
  fs::remove_all(name);
  ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
  {
    BlockedFifoWriter writer(name);
    expect_refused("a FIFO with a writer waiting to write and close");
  }
  fs::remove_all(name);
}

// A sparse file of 2 GiB without a line end (all NULs): one title line of 79 NULs, the
// rest of it skipped, and the empty first page.
TEST_F(BadImport, TwoGibibytesWithoutALineEndGiveOneCutLine) {
  sparse_file::SparseFile huge(path("vellix.TXT").string(), off_t{1} << 31);
  ASSERT_GE(huge.fd(), 0);
  huge.close();
  numbered_document(138);
  start_console({keys::ESC});
  EXPECT_EQ(run_import(), std::nullopt);
  EXPECT_EQ(document.lines[0].str(), std::string(79, '\0'));
  for (int i = 1; i <= 23; ++i) EXPECT_EQ(document.lines[i].length(), 0) << i;
  EXPECT_EQ(document.last_line, 23);
  EXPECT_EQ(answered_key_, std::nullopt);  // no warning waited for a key
  EXPECT_TRUE(state_.imported);
}

// Every byte value in the document lines.
std::string bytes_except(std::initializer_list<int> left_out) {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (std::find(left_out.begin(), left_out.end(), b) == left_out.end()) bytes += static_cast<char>(b);
  return bytes;
}

// The document as lines of at most 79 characters.
std::vector<std::string> in_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size(); at += 79) lines.push_back(bytes.substr(at, 79));
  return lines;
}

class ByteValues : public ExchangeFixture {};

// An export read back: byte for byte wherever the text file's form can hold the line; a
// CR ends a line and a Ctrl-Z the text, so lines holding them cannot come back whole. An
// LF is a character of its line in the export's CR LF text.
TEST_F(ByteValues, ExportAndImportRoundTrip) {
  using Lines = std::vector<std::string>;
  const std::string all = bytes_except({13, 26});
  struct Case {
    const char* what;
    Lines body;      // lines 1 on; the title is "T"
    Lines imported;  // lines 1 on, as the import gives them back
  };
  const std::vector<Case> cases = {
      {"every byte but CR and Ctrl-Z", in_lines(all), in_lines(all)},
      {"NULs", {std::string(79, '\0'), std::string(1, '\0'), "", std::string("a\0b", 3)},
       {std::string(79, '\0'), std::string(1, '\0'), "", std::string("a\0b", 3)}},
      {"an LF stays in its line", {"A\nB", "\n", "C\n\n"}, {"A\nB", "\n", "C\n\n"}},
      {"high bytes", {"\xFF\xFE\x80\xAE\xAF", "\xFF"}, {"\xFF\xFE\x80\xAE\xAF", "\xFF"}},
      {"a CR splits its line", {"A\rB", "C"}, {"A", "B", "C"}},
      {"a CR LF inside splits it once", {"A\r\nB", "C"}, {"A", "B", "C"}},
      {"a Ctrl-Z ends the text", {"A", "B\x1A" "C", "D"}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    document.lines[0].assign("T");
    for (std::size_t i = 0; i < c.body.size(); ++i) document.lines[i + 1].assign(c.body[i]);
    document.last_line = static_cast<std::int16_t>(c.body.size());
    ASSERT_EQ(run_export(), std::nullopt) << c.what;

    for (int i = 0; i < RECORD_LINES; ++i) document.lines[i].assign("old");
    ASSERT_EQ(run_import(), std::nullopt) << c.what;
    EXPECT_EQ(document.lines[0].str(), "T") << c.what;
    for (std::size_t i = 0; i < c.imported.size(); ++i)
      EXPECT_EQ(document.lines[i + 1].str(), c.imported[i]) << c.what << ", line " << i + 1;
    for (int i = static_cast<int>(c.imported.size()) + 1; i <= 23; ++i)
      EXPECT_EQ(document.lines[i].length(), 0) << c.what << ", line " << i;
    EXPECT_EQ(document.last_line, 23) << c.what;
  }
}

class ByteValuesOnThePage : public viewer_test::ViewerRun {
 protected:
  void SetUp() override {
    ViewerRun::SetUp();
    char templ[] = "/tmp/vellix-bytes-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ViewerRun::TearDown();
  }
  fs::path dir_, old_cwd_;
};

// An imported file holding every byte value that is a character on the screen (all but
// BEL, BS and LF, which act on it, and the CR and Ctrl-Z that a line cannot hold): the
// screen memory holds each byte in its cell, all in the same attribute.
TEST_F(ByteValuesOnThePage, EveryCharacterStandsInItsCell) {
  using namespace viewer_test;
  const std::vector<std::string> lines = in_lines(bytes_except({7, 8, 10, 13, 26}));
  std::string file = "All the bytes\r\n";
  for (const std::string& line : lines) file += line + "\r\n";
  write_bytes(dir_ / "vellix.TXT", file);

  use_numbered_document(138);
  RunResult result = run(script({key_f1, key_f9, key_ctrl_c}, false));
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_GE(result.frames.size(), 3u);
  const Frame& page = result.frames[2];  // the page after the import
  EXPECT_EQ(rstrip(row_text(page, 1, 1, 79)), "All the bytes");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    EXPECT_EQ(row_text(page, row, 1, static_cast<int>(lines[i].size())), lines[i]) << "row " << row;
    for (int col = 1; col <= static_cast<int>(lines[i].size()); ++col)
      EXPECT_EQ(attr_at(page, col, row), attr_at(page, 1, 2)) << "row " << row << ", column " << col;
  }
}

}  // namespace
