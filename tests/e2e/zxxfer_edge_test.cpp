// zxxfer on a real terminal at its edges: the spellings and places of the menu that lead to
// a whole upgrade, the names that find no menu, every run that ends in the fatal box (the
// backup that exists, the distribution copy named as the menu, configuration blocks the
// scan never accepts, messages too long for a box of their own width), and the version
// box that only Enter passes. Each case runs the program in a directory of its own and
// checks the screen, the exit code and every file left behind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/zxxfer_e2e.h"

namespace {

using namespace zxxfer_e2e;
using menu_fixture::BlockSpec;
using menu_fixture::Filler;

const BlockSpec RELEASE{.tag = menu_fixture::TAG_V220, .banner = menu_fixture::BANNER_V220,
                        .seed = 200};

// The user's menu of the ordinary cases (a V2.10 block with a banner longer than the
// release's, behind a false start) and the distribution copy.
const Bytes OLD_MENU = menu_fixture::make_file(
    60000, {{FIRST + 9, menu_fixture::false_start()}, {30000, menu_fixture::make_block({})}});
constexpr std::int64_t OLD_BLOCK = 30000;
const Bytes DISTRIBUTION = menu_fixture::make_distribution(90000, 45678);
constexpr std::int64_t NEW_BLOCK = 45678;

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}
std::string upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}
// A name of n capital letters.
std::string long_name(std::size_t n) {
  std::string name;
  while (name.size() < n) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return name.substr(0, n);
}

// ---------------------------------------------------------------------------------------
// Runs that upgrade the menu.

struct Upgrade {
  std::string label;
  std::string stored;  // the old menu as it lies on disk
  Bytes old_menu;
  std::int64_t old_block;
  std::string distribution_name;  // in the working directory
  Bytes distribution;
  std::int64_t new_block;
  std::string typed;
  std::string shown;      // the name as the lines after the prompt show it
  std::string made_as;    // the backup and fresh copy, without extension, as they are made
  std::vector<std::pair<std::string, std::string>> drives;  // letter variable, directory
  std::vector<std::pair<std::string, std::string>> env = {};  // more of the environment
};
void PrintTo(const Upgrade& c, std::ostream* os) { *os << c.label; }

Upgrade plain(std::string label, std::string stored, std::string typed, std::string shown,
              std::string made_as) {
  return {std::move(label), std::move(stored), OLD_MENU, OLD_BLOCK, "ZX.EXE", DISTRIBUTION,
          NEW_BLOCK, std::move(typed), std::move(shown), std::move(made_as), {}};
}
Upgrade blocks(std::string label, Bytes old_menu, std::int64_t old_block, Bytes distribution,
               std::int64_t new_block) {
  return {std::move(label), "MENU.EXE", std::move(old_menu), old_block, "ZX.EXE",
          std::move(distribution), new_block, "menu", "MENU", "MENU", {}};
}

std::vector<Upgrade> upgrades() {
  const Bytes two_bytes_ahead = {0x21, 'Z'};
  std::vector<Upgrade> cases = {
      plain("LowerCase", "MYMENU.EXE", "mymenu", "MYMENU", "MYMENU"),
      plain("WithExtension", "MYMENU.EXE", "mymenu.exe", "MYMENU", "MYMENU"),
      plain("MixedCaseAndFullStop", "MYMENU.EXE", "MyMenu.", "MYMENU", "MYMENU"),
      plain("InAnotherDirectory", "sub/main.exe", "SUB\\MAIN", "SUB\\MAIN", "sub/MAIN"),
      plain("ThroughADriveLetter", "floppy/MAIN.EXE", "A:MAIN", "A:MAIN", "floppy/MAIN"),
      // The first position examined, in both files.
      blocks("BlocksAtTheFirstPosition",
             menu_fixture::make_file(40000, {{FIRST, menu_fixture::make_block({})}}), FIRST,
             menu_fixture::make_distribution(40000, FIRST), FIRST),
      // A rejected candidate two bytes before the block: the scan goes on at the next
      // byte, not behind the candidate.
      blocks("CandidateTwoBytesAhead",
             menu_fixture::make_file(
                 50000, {{FIRST, two_bytes_ahead}, {FIRST + 2, menu_fixture::make_block({})}}),
             FIRST + 2,
             menu_fixture::make_file(
                 50000, {{FIRST, two_bytes_ahead}, {FIRST + 2, menu_fixture::make_block(RELEASE)}},
                 Filler::Quiet, 99),
             FIRST + 2),
      // Files full of the scan's two bytes and stray heads of tags.
      blocks("NoisyFiles",
             menu_fixture::make_file(70000, {{41234, menu_fixture::make_block({})}},
                                     Filler::Noisy, 3),
             41234,
             menu_fixture::make_file(80000, {{20001, menu_fixture::make_block(RELEASE)}},
                                     Filler::Noisy, 4),
             20001),
      // An older release's block is taken whatever its version and date.
      blocks("OlderReleaseBlock",
             menu_fixture::make_file(
                 30000, {{25000, menu_fixture::make_block(
                                     {.tag = "Zentorix \xAE*\xAF V1.05 \xAE\xAF 30 Jan 1986",
                                      .banner = "Zentorix 1.05", .seed = 9})}}),
             25000, DISTRIBUTION, NEW_BLOCK),
  };
  // A menu stored in lower case and the distribution copy too.
  Upgrade lower = plain("StoredInLowerCase", "mymenu.exe", "MYMENU", "MYMENU", "MYMENU");
  lower.distribution_name = "zx.exe";
  cases.push_back(lower);
  for (Upgrade& c : cases)
    if (c.label == "ThroughADriveLetter") c.drives = {{"DOS_DRIVE_A", "floppy"}};
  // A letter outside ASCII, typed in UTF-8 and stored in UTF-8: the prompt takes it as its
  // code page 437 byte, and the files are found and made under their UTF-8 names.
  Upgrade accented = plain("AccentedLetter", "MENUé.EXE", "menué", "MENUé", "MENUé");
  accented.env = {{"LC_ALL", "C.UTF-8"}};
  cases.push_back(accented);
  // A menu whose name on disk holds the code page 437 byte itself (not UTF-8) is found by
  // its bytes; the backup and the fresh copy are made under UTF-8 names.
  Upgrade dos_bytes = plain("NameInCodePageBytes", "MENU\x82.EXE", "menué", "MENUé", "MENUé");
  dos_bytes.env = {{"LC_ALL", "C.UTF-8"}};
  cases.push_back(dos_bytes);
  return cases;
}

class ZxxferUpgrade : public ::testing::TestWithParam<Upgrade> {};

TEST_P(ZxxferUpgrade, UpgradesWhereTheMenuLies) {
  const Upgrade& c = GetParam();
  Workspace w;
  w.lay_out({{c.stored, c.old_menu}, {c.distribution_name, c.distribution, true}});
  tmux_harness::SessionOptions options{.command = w.binary, .workdir = w.dir.path()};
  for (const auto& [variable, directory] : c.drives)
    options.env.push_back({variable, w.file(directory)});
  options.env.insert(options.env.end(), c.env.begin(), c.env.end());
  tmux_harness::Session s(options);
  ASSERT_TRUE(reach_prompt(s));
  type_line(s, c.typed);
  ASSERT_TRUE(s.wait_for_text("* Completed, Press ENTER to continue.")) << s.capture().text();
  const Screen scr = s.capture();
  EXPECT_EQ(rstrip(scr.row_text(6)), PROMPT + c.typed);
  EXPECT_EQ(rstrip(scr.row_text(9)), "* Renaming: " + c.shown + ".EXE to: " + c.shown + ".BAK.");
  EXPECT_EQ(rstrip(scr.row_text(11)), "* Copying: ZX.EXE to: " + c.shown + ".EXE.");
  EXPECT_EQ(rstrip(scr.row_text(13)), "* Obtaining Old Configuration.");
  EXPECT_EQ(rstrip(scr.row_text(15)), "* Modifying New Configuration.");
  EXPECT_EQ(rstrip(scr.row_text(17)), "* Completed, Press ENTER to continue.");
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 0);

  const Bytes fresh =
      menu_fixture::expected_fresh_copy(c.distribution, c.new_block, c.old_menu, c.old_block);
  w.expect_files({{c.made_as + ".BAK", c.old_menu},
                  {c.made_as + ".EXE", fresh, true},
                  {c.distribution_name, c.distribution, true}});
  // The old banner's characters behind the release's shorter one stay in the field.
  const Bytes got = menu_fixture::read_file(w.file(c.made_as + ".EXE"));
  const std::size_t banner = c.new_block + menu_fixture::BANNER_OFFSET;
  const std::size_t old_banner = c.old_block + menu_fixture::BANNER_OFFSET;
  ASSERT_GE(got.size(), banner + menu_fixture::BANNER_FIELD_BYTES);
  EXPECT_EQ(got[banner], menu_fixture::BANNER_V220.size());
  EXPECT_TRUE(std::equal(got.begin() + banner + 1 + menu_fixture::BANNER_V220.size(),
                         got.begin() + banner + menu_fixture::BANNER_FIELD_BYTES,
                         c.old_menu.begin() + old_banner + 1 + menu_fixture::BANNER_V220.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZxxferUpgrade, ::testing::ValuesIn(upgrades()),
                         [](const auto& case_info) { return case_info.param.label; });

// ---------------------------------------------------------------------------------------
// Names that find no menu: the not-found line, the prompt again, and nothing touched.

struct NoMenu {
  std::string label;
  std::vector<FileSpec> files;  // besides ZX.EXE
  std::vector<std::string> directories;
  std::string typed;
  std::string tested;  // the file name tested, or the name refused
  std::string message = "Menu Not Found: ";
};
void PrintTo(const NoMenu& c, std::ostream* os) { *os << c.label; }

std::vector<NoMenu> no_menus() {
  return {
      {"EmptyLine", {}, {}, "", ".EXE"},
      // Only the last component's full stop ends the name: a directory's name keeps its own,
      // and SUB.EXE beside it is never the menu.
      {"FullStopInADirectory", {{"SUB.EXE", OLD_MENU}}, {"SUB.DIR"}, "SUB.DIR\\MAIN.X",
       "SUB.DIR\\MAIN.EXE"},
      // Only the first 80 characters of the line count; so many pass 79 with ".EXE", and
      // the name is refused before it is looked for.
      {"LongLine", {}, {}, rep(8, "abcdefghij") + "klmno", rep(8, "ABCDEFGHIJ"),
       "Menu Name Too Long: "},
      // The test opens for writing: a read-only menu is absent, also for root.
      {"ReadOnlyMenu", {{"RO.EXE", OLD_MENU, false, true}}, {}, "ro", "RO.EXE"},
      {"DirectoryOfTheMenusName", {}, {"MENU.EXE"}, "menu", "MENU.EXE"},
  };
}

class ZxxferNoMenu : public ::testing::TestWithParam<NoMenu> {};

TEST_P(ZxxferNoMenu, AsksAgain) {
  const NoMenu& c = GetParam();
  Workspace w;
  std::vector<FileSpec> files = c.files;
  files.push_back({"ZX.EXE", DISTRIBUTION, true});
  w.lay_out(files);
  for (const std::string& d : c.directories) std::filesystem::create_directories(w.file(d));
  tmux_harness::Session s({.command = w.binary, .workdir = w.dir.path()});
  ASSERT_TRUE(reach_prompt(s));
  type_line(s, c.typed);
  ASSERT_TRUE(s.wait_until([](const Screen& scr) { return count_of(flat(scr), PROMPT) == 2; }))
      << s.capture().text();
  const std::string text = flat(s.capture());
  const std::size_t not_found = text.find(MARK + c.message + c.tested + " ");
  EXPECT_NE(not_found, std::string::npos) << text;
  EXPECT_GT(text.rfind(PROMPT), not_found);
  EXPECT_EQ(text.find("* Renaming"), std::string::npos);
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 255);
  w.expect_files(files);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZxxferNoMenu, ::testing::ValuesIn(no_menus()),
                         [](const auto& case_info) { return case_info.param.label; });

// ---------------------------------------------------------------------------------------
// Runs that end in the fatal box: its frame and text cell by cell in light red, the keys
// that leave it, the exit code, and the files as the failing step left them.

struct Fatal {
  std::string label;
  std::vector<FileSpec> files;
  std::string typed;
  std::string message;
  std::vector<FileSpec> after;
  std::string end_key = "Enter";  // what ends the wait, after x, F1 and Up
  int exit_code = 7;
};
void PrintTo(const Fatal& c, std::ostream* os) { *os << c.label; }

const std::string OBTAIN_CORRUPTED = "ObtainConfig: File Corrupted, Re-load from distribution disk!";
const std::string MODIFY_CORRUPTED = "ModifyConfig: File corrupted, Re-load from distribution disk!";

// The old menu cannot give its block: the backup is the old menu and the fresh copy is
// the distribution copy, both untouched.
Fatal old_corrupted(std::string label, const Bytes& old_menu) {
  return {std::move(label),
          {{"MENU.EXE", old_menu}, {"ZX.EXE", DISTRIBUTION, true}},
          "menu",
          OBTAIN_CORRUPTED,
          {{"MENU.BAK", old_menu}, {"MENU.EXE", DISTRIBUTION, true}, {"ZX.EXE", DISTRIBUTION, true}}};
}
// The distribution copy has no block to take the old one.
Fatal new_corrupted(std::string label, const Bytes& distribution) {
  return {std::move(label),
          {{"MENU.EXE", OLD_MENU}, {"ZX.EXE", distribution, true}},
          "menu",
          MODIFY_CORRUPTED,
          {{"MENU.BAK", OLD_MENU}, {"MENU.EXE", distribution, true}, {"ZX.EXE", distribution, true}}};
}
// The menu's backup exists already: nothing is touched.
Fatal backup_exists(std::string label, const std::string& typed, const std::string& menu,
                    const std::string& backup, std::string end_key = "Enter",
                    int exit_code = 7) {
  std::vector<FileSpec> files = {
      {menu, OLD_MENU}, {backup, Bytes(10, 'b')}, {"ZX.EXE", DISTRIBUTION, true}};
  return {std::move(label), files, typed, "Error Renaming Menu: " + upper(typed), files,
          std::move(end_key), exit_code};
}
Fatal backup_exists(std::string label, const std::string& name) {
  return backup_exists(std::move(label), name, name + ".EXE", name + ".BAK");
}

std::vector<Fatal> fatals() {
  const Bytes block = menu_fixture::make_block({});
  std::vector<Fatal> cases = {
      // A backup in lower case exists just as well.
      backup_exists("BackupExists", "mymenu", "MYMENU.EXE", "mymenu.bak"),
      // A break during the wait ends with 255, not 7.
      backup_exists("BreakInTheBox", "mymenu", "MYMENU.EXE", "MYMENU.BAK", "C-\\", 255),
      // The longest message whose box is of its own width: the frame touches column 1
      // and column 78.
      backup_exists("MessageOf68", long_name(47)),
      // Longer messages come only from long names: a box from column 1 to 78 holds them.
      backup_exists("MessageOf81", long_name(60)),
      // ZX names the distribution copy: it becomes the backup and is then missing.
      {"MenuNamedZx",
       {{"ZX.EXE", DISTRIBUTION, true}},
       "zx",
       "Fatal Error: Can not open: ZX.EXE",
       {{"ZX.BAK", DISTRIBUTION, true}}},
      old_corrupted("OldBlockOneByteTooEarly", menu_fixture::make_file(60000, {{FIRST - 1, block}})),
      // The probe at the first position reads one byte; a whole block lies before it.
      old_corrupted("OldFileTooShort", menu_fixture::make_file(FIRST + 1, {{14000, block}})),
      old_corrupted("OldTagLengthNot33",
                    menu_fixture::make_file(
                        60000, {{30000, menu_fixture::make_block({.tag_length_byte = 32})}})),
      old_corrupted("OldFalseStartOnly",
                    menu_fixture::make_file(60000, {{30000, menu_fixture::false_start()}})),
      old_corrupted("OldBlockCutByOneByte",
                    cut(menu_fixture::make_file(40000 + 3179, {{40000, block}}), 40000 + 3178)),
      new_corrupted("NewBlockOneByteTooEarly", menu_fixture::make_distribution(90000, FIRST - 1)),
      new_corrupted("NewFileTooShort", menu_fixture::make_distribution(FIRST + 1, 14000)),
      new_corrupted("NewBlockCutByOneByte",
                    cut(menu_fixture::make_distribution(50000 + 3179, 50000), 50000 + 3178)),
  };
  return cases;
}

// A box of the message's own width on rows 11 to 13, frame and text in attribute 12.
void expect_box_of_own_width(const Screen& scr, const std::string& message) {
  const int length = static_cast<int>(message.size());
  const int x1 = (80 - length) / 2 - 4;
  const int x2 = length + x1 + 7;
  const int inner = x2 - x1 + 1;
  const std::string rows[] = {"╔" + rep(inner, "═") + "╗",
                              "║" + FATAL_MARK + message + " ║",
                              "╚" + rep(inner, "═") + "╝"};
  // The attributes: each cell that holds a glyph in light red.
  const std::string text_attrs = "r.rrrrr." + std::string(message.size(), 'r') + ".r";
  const std::string attr_rows[] = {std::string(inner + 2, 'r'), text_attrs,
                                   std::string(inner + 2, 'r')};
  for (int i = 0; i < 3; ++i) {
    const int row = 11 + i;
    EXPECT_EQ(cells(scr, row, x1 - 1, x2 + 1), rows[i]) << "row " << row;
    std::string want = attr_rows[i];
    for (std::size_t k = 0; i == 1 && k < message.size(); ++k)
      if (message[k] == ' ') want[8 + k] = '.';
    EXPECT_EQ(glyph_attrs(scr, row, x1 - 1, x2 + 1), want) << "row " << row;
  }
  EXPECT_EQ(cells(scr, 12, 1, x1 - 2), std::string(x1 - 2, ' '));
  EXPECT_EQ(cells(scr, 12, x2 + 2, 80), std::string(80 - x2 - 1, ' '));
}

// A longer message in a box that stays on the screen, with the whole message readable
// row after row inside it.
void expect_wrapped_box(const Screen& scr, const std::string& message) {
  int top = 0;
  for (int row = 4; row <= 25 && top == 0; ++row)  // below the title bar
    if (scr.cell(1, row).glyph == "╔") top = row;
  ASSERT_NE(top, 0) << scr.text();
  int bottom = 0;
  for (int row = top + 1; row <= 25 && bottom == 0; ++row)
    if (scr.cell(1, row).glyph == "╚") bottom = row;
  ASSERT_NE(bottom, 0) << scr.text();
  EXPECT_EQ(cells(scr, top, 1, 80), "╔" + rep(76, "═") + "╗  ");
  EXPECT_EQ(cells(scr, bottom, 1, 80), "╚" + rep(76, "═") + "╝  ");
  std::string text;
  for (int row = top + 1; row < bottom; ++row) {
    EXPECT_EQ(scr.cell(1, row).glyph, "║") << row;
    EXPECT_EQ(scr.cell(78, row).glyph, "║") << row;
    EXPECT_EQ(cells(scr, row, 79, 80), "  ") << row;
    text += rstrip(cells(scr, row, 2, 77));
  }
  EXPECT_EQ(text, FATAL_MARK + message);
  for (int row = top; row <= bottom; ++row) {
    const std::string letters = glyph_attrs(scr, row, 1, 78);
    EXPECT_EQ(letters.find_first_not_of("r."), std::string::npos) << row << ": " << letters;
  }
}

class ZxxferFatal : public ::testing::TestWithParam<Fatal> {};

TEST_P(ZxxferFatal, EndsInTheBox) {
  const Fatal& c = GetParam();
  Workspace w;
  w.lay_out(c.files);
  tmux_harness::Session s({.command = w.binary, .workdir = w.dir.path()});
  ASSERT_TRUE(reach_prompt(s));
  type_line(s, c.typed);
  // The whole box: its text's head and tail, and its bottom frame.
  ASSERT_TRUE(s.wait_until([&](const Screen& scr) {
    const std::string text = flat(scr);
    return text.find(FATAL_MARK + c.message.substr(0, 20)) != std::string::npos &&
           text.find(c.message.substr(c.message.size() - 10) + " ") != std::string::npos &&
           text.find("╝") != std::string::npos;
  })) << s.capture().text();
  const Screen scr = s.capture();
  const std::string name = upper(c.typed);
  // The renaming line comes first (a box on rows 11 to 14 may cover its end).
  EXPECT_NE(flat(scr).find("* Renaming: " + name + ".EXE to:"), std::string::npos)
      << scr.text();
  if (c.message.size() <= 68)
    expect_box_of_own_width(scr, c.message);
  else
    expect_wrapped_box(scr, c.message);
  // Only Enter ends the wait: a letter, F1 and Up (seven bytes from the terminal) are
  // read and leave the box on the screen.
  const InputWatch watch(s);
  s.send_text("x");
  s.send_keys({"F1"});
  s.send_keys({"Up"});
  EXPECT_TRUE(watch.taken(7)) << "the program ended before Enter";
  EXPECT_EQ(s.capture().text(), scr.text());
  s.send_keys({c.end_key});
  EXPECT_EQ(s.wait_exit(), c.exit_code);
  w.expect_files(c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZxxferFatal, ::testing::ValuesIn(fatals()),
                         [](const auto& case_info) { return case_info.param.label; });

// ---------------------------------------------------------------------------------------

// Keys other than Enter leave the version box; the Enter behind them opens the prompt, and
// nothing of them reaches the line typed there.
TEST(ZxxferVersionBox, OnlyEnterGoesOn) {
  Workspace w;
  tmux_harness::Session s({.command = w.binary, .workdir = w.dir.path()});
  ASSERT_TRUE(s.wait_for_text("Press Enter to continue."));
  s.send_text("x");
  s.send_keys({"F1"});
  s.send_keys({"Up"});
  s.send_keys({"Escape"});
  s.send_keys({"Enter"});
  s.send_text("zz");
  ASSERT_TRUE(s.wait_for_text(PROMPT + "zz")) << s.capture().text();
  const Screen scr = s.capture();
  EXPECT_EQ(rstrip(scr.row_text(6)), PROMPT + "zz");
  EXPECT_FALSE(scr.contains("Not Found"));
  EXPECT_FALSE(scr.contains("Press Enter to continue."));
  s.send_keys({"C-c"});
  EXPECT_EQ(s.wait_exit(), 255);
}

}  // namespace
