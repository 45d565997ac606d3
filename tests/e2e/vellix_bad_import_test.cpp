// vellix importing what is no ordinary text in a real terminal: names that are a directory,
// a FIFO or an endless device are refused at once and the viewer goes on; a file of every
// byte value shows each character's code page 437 glyph and is stored byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "support/cp437_glyph_rows.h"
#include "support/file_bytes.h"
#include "support/tmux_harness.h"

namespace {

using namespace vellix_screens;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

using file_bytes::read_all;
using file_bytes::write_all;

using cp437_glyphs::GLYPH_ROWS;

std::vector<std::string> glyph_table() {
  std::vector<std::string> glyphs;
  for (const char* row : GLYPH_ROWS) {
    for (const char* p = row; *p != '\0';) {
      std::size_t length = 1;
      while ((static_cast<unsigned char>(p[length]) & 0xC0) == 0x80) ++length;
      glyphs.emplace_back(p, length);
      p += length;
    }
  }
  return glyphs;
}

class VellixBadImport : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = tmux_harness::copy_binary(program_paths::vellix(), dir_.path(), "vellix");
    original_ = read_all(program_);
  }
  std::string file(const std::string& name) const { return dir_.path() + "/" + name; }

  void start() {
    session_ = std::make_unique<Session>(
        tmux_harness::SessionOptions{.command = "./vellix", .workdir = dir_.path()});
    ASSERT_TRUE(session_->wait_for_text("Top Of File")) << session_->capture().text();
  }
  void bar_key(const std::string& key) {
    session_->send_keys({"F1"});
    ASSERT_TRUE(session_->wait_for_text("F6:Dump Text")) << session_->capture().text();
    session_->send_keys({key});
  }

  TempDir dir_{"vellix-bad-import"};
  std::string program_;
  std::string original_;
  std::unique_ptr<Session> session_;
};

// Each of these is refused at its open: the message, Enter brings the same page back, and
// the viewer takes the next one; the program file is never written.
TEST_F(VellixBadImport, NamesThatAreNoFilesShowTheMessageAndTheViewerGoesOn) {
  const std::string name = file("vellix.TXT");
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a directory", [&] { std::filesystem::create_directory(name); }},
      {"a FIFO without a writer", [&] { ASSERT_EQ(mkfifo(name.c_str(), 0666), 0); }},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", name); }},
  };
  start();
  const Screen first_page = session_->capture();
  for (const Case& c : cases) {
    std::filesystem::remove_all(name);
    c.make();
    bar_key("F9");
    ASSERT_TRUE(session_->wait_for_text("File Not Found: vellix.TXT, Press \"ENTER\"."))
        << c.what << "\n" << session_->capture().text();
    session_->send_keys({"Enter"});
    EXPECT_TRUE(session_->wait_until(
        [&](const Screen& s) { return s.text() == first_page.text(); }))
        << c.what << "\n" << session_->capture().text();
  }
  std::filesystem::remove_all(name);
  session_->send_keys({"Escape"});
  EXPECT_EQ(session_->wait_exit(), 0);
  EXPECT_TRUE(read_all(program_) == original_);
}

// Every byte value that a line holds as a character (all but BEL, BS and LF, which act on
// the screen, and CR and Ctrl-Z, which end a line and the text): each cell shows its glyph,
// and at Esc the lines go into the program file byte for byte.
TEST_F(VellixBadImport, EveryCharacterShowsItsGlyphAndIsStoredByteForByte) {
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (b != 7 && b != 8 && b != 10 && b != 13 && b != 26) bytes += static_cast<char>(b);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size(); at += 79) lines.push_back(bytes.substr(at, 79));
  std::string text = "Every byte\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  write_all(file("vellix.TXT"), text);

  start();
  bar_key("F9");
  ASSERT_TRUE(session_->wait_for_text("Every byte")) << session_->capture().text();
  ASSERT_TRUE(session_->wait_for_text("End Of File")) << session_->capture().text();
  const Screen screen = session_->capture();
  const std::vector<std::string> glyphs = glyph_table();
  ASSERT_EQ(glyphs.size(), 256u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    for (std::size_t col = 0; col < lines[i].size(); ++col) {
      const auto byte = static_cast<unsigned char>(lines[i][col]);
      EXPECT_EQ(screen.cell(static_cast<int>(col) + 1, row).glyph, glyphs[byte])
          << "byte " << static_cast<int>(byte) << " at row " << row;
    }
  }
  session_->send_keys({"Escape"});
  ASSERT_EQ(session_->wait_exit(), 0);
  const Document stored = read_document(program_);
  ASSERT_EQ(stored.lines.size(), 277u);
  EXPECT_EQ(stored.lines[0], "Every byte");
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(stored.lines[i + 1], lines[i]) << i + 1;
  EXPECT_EQ(stored.maxent, 23);
}

}  // namespace
