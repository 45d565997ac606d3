// zxxfer on a real terminal: the title bar and version box in their colours, a whole
// upgrade typed at the prompt with the files it leaves, and Ctrl-C at the prompt.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "e2e/zxxfer_e2e.h"

namespace {

using namespace zxxfer_e2e;

// The screen is captured once, before a key is sent, so every row and colour check below reads the
// same picture.
TEST(ZxxferTerminal, TitleBarAndVersionBox) {
  Workspace w;
  tmux_harness::Session s({.command = w.binary, .workdir = w.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Press Enter to continue."));
  const Screen scr = s.capture();
  const std::string H = "═";
  // The four fields are 23, 14, 11 and 27 columns wide; with the five upright glyphs that makes
  // 80, the full row.
  EXPECT_EQ(scr.row_text(1), "╔" + rep(23, H) + "╦" + rep(14, H) + "╦" + rep(11, H) + "╦" +
                                 rep(27, H) + "╗");
  EXPECT_EQ(scr.row_text(2), "║   Zentorix Transfer   ║ Version 2.20 ║ 08 May 88 ║"
                             "        Tallowmere         ║");
  EXPECT_EQ(scr.row_text(3), "╚" + rep(23, H) + "╩" + rep(14, H) + "╩" + rep(11, H) + "╩" +
                                 rep(27, H) + "╝");
  EXPECT_EQ(glyph_attrs(scr, 1, 1, 80), std::string(80, 'b'));
  // One letter per column: b for the frame, m for the text, and a dot wherever row 2 has a blank,
  // so a blank's colour is not compared.
  EXPECT_EQ(glyph_attrs(scr, 2, 1, 80),
            "b...mmmmmmmm.mmmmmmmm...b.mmmmmmm.mmmm.b.mm.mmm.mm.b........mmmmmmmmmm.........b");
  EXPECT_EQ(glyph_attrs(scr, 3, 1, 80), std::string(80, 'b'));

  // Columns 15 to 65 are 51 cells: two borders around 49. That leaves 14 blank columns on the left
  // and 15 on the right, which the loop below checks.
  EXPECT_EQ(cells(scr, 7, 15, 65), "╔" + rep(49, H) + "╗");
  EXPECT_EQ(cells(scr, 8, 15, 65), "║ «*» ZXTransfer - Version 2.20 - 08 May 1988 «*» ║");
  EXPECT_EQ(cells(scr, 10, 15, 65), "╠" + rep(49, H) + "╣");
  EXPECT_EQ(cells(scr, 11, 15, 65), "║" + std::string(19, ' ') + "Tallowmere" +
                                        std::string(20, ' ') + "║");
  EXPECT_EQ(cells(scr, 14, 15, 65), "╠" + rep(49, H) + "╣");
  EXPECT_EQ(cells(scr, 15, 15, 65), "║            Press Enter to continue.             ║");
  EXPECT_EQ(cells(scr, 16, 15, 65), "╚" + rep(49, H) + "╝");
  // Rows 9, 12 and 13 have no text check of their own; this loop still holds them to the box's
  // colour, its borders and its blank margins.
  for (int row = 7; row <= 16; ++row) {
    const std::string letters = glyph_attrs(scr, row, 15, 65);
    EXPECT_EQ(letters.find_first_not_of("r."), std::string::npos) << row << ": " << letters;
    EXPECT_EQ(letters.front(), 'r');
    EXPECT_EQ(letters.back(), 'r');
    EXPECT_EQ(cells(scr, row, 1, 14), std::string(14, ' '));
    EXPECT_EQ(cells(scr, row, 66, 80), std::string(15, ' '));
  }
  // Only Enter goes on: a letter and F1 leave the box.
  s.send_text("x");
  s.send_keys({"F1"});
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("Enter Menu Name:"));
  EXPECT_FALSE(s.capture().contains("Press Enter to continue."));
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 255);
}

TEST(ZxxferTerminal, FullUpgrade) {
  Workspace w;
  // The false start lies ahead of the real block at 30000. The expected copy is built from 30000,
  // so a search that settled for the first likeness would fail the comparison at the end.
  const Bytes old_menu = menu_fixture::make_file(
      60000, {{FIRST + 9, menu_fixture::false_start()}, {30000, menu_fixture::make_block({})}});
  const Bytes distribution = menu_fixture::make_distribution(90000, 45678);
  // Both names are lower case on disk, while the messages and the resulting files are upper case,
  // so the run also covers finding a file by another spelling.
  menu_fixture::write_file(w.file("mymenu.exe"), old_menu);
  menu_fixture::write_file(w.file("zx.exe"), distribution);
  // The time is set after the write, which would otherwise stamp the file with the present.
  struct timespec times[2] = {{567'993'600, 0}, {567'993'600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, w.file("zx.exe").c_str(), times, 0), 0);

  tmux_harness::Session s({.command = w.binary, .workdir = w.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Press Enter to continue."));
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("Enter Menu Name:"));
  // Mixed case and a bare trailing dot: the prompt echoes the name as typed, yet the file renamed
  // is MYMENU.EXE.
  s.send_text("MyMenu.");
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("* Completed, Press ENTER to continue."));
  const Screen scr = s.capture();
  // Entry 0 is screen row 5 and entry 12 is row 17, hence the index row - 5.
  const char* rows[] = {"", "»»══» Enter Menu Name: MyMenu.", "", "",
                        "* Renaming: MYMENU.EXE to: MYMENU.BAK.", "",
                        "* Copying: ZX.EXE to: MYMENU.EXE.", "", "* Obtaining Old Configuration.",
                        "", "* Modifying New Configuration.", "",
                        "* Completed, Press ENTER to continue."};
  for (int row = 5; row <= 17; ++row) {
    // A captured row may be padded with blanks, which the expected strings leave out.
    std::string text = scr.row_text(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, rows[row - 5]) << "row " << row;
    const std::string letters = glyph_attrs(scr, row, 1, 40);
    EXPECT_EQ(letters.find_first_not_of("m."), std::string::npos) << row << ": " << letters;
  }
  s.send_text("q");
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 0);

  EXPECT_EQ(menu_fixture::read_file(w.file("MYMENU.BAK")), old_menu);
  EXPECT_EQ(menu_fixture::read_file(w.file("MYMENU.EXE")),
            menu_fixture::expected_fresh_copy(distribution, 45678, old_menu, 30000));
  struct stat st {};
  ASSERT_EQ(stat(w.file("MYMENU.EXE").c_str(), &st), 0);
  // The fresh copy must carry the distribution's time even though its configuration is modified
  // after the copying.
  EXPECT_EQ(st.st_mtim.tv_sec, 567'993'600);
}

TEST(ZxxferTerminal, CtrlCAtThePrompt) {
  Workspace w;
  tmux_harness::Session s({.command = w.binary, .workdir = w.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Press Enter to continue."));
  s.send_keys({"Enter"});
  ASSERT_TRUE(s.wait_for_text("Enter Menu Name:"));
  // The name is left without Enter, so the break arrives in a partly typed line; the first test
  // sends it on an empty one.
  s.send_text("menu");
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 255);
}

}  // namespace
