// Whole runs of the upgrade utility: the rows of a run that finds the menu at once, the
// files it leaves to the byte, the names typed at the prompt and how they are tested, and
// every way the run ends early.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/testing/seams.h"
#include "platform/dos/host_files.h"
#include "support/menu_fixture.h"
#include "support/upgrade_run.h"
#include "upgrade/driver.h"

namespace {

using namespace upgrade_test;
namespace fs = std::filesystem;
using menu_fixture::Bytes;

constexpr std::int64_t FIRST = menu_fixture::FIRST_BLOCK_POSITION;
const std::string MARK = "\xAF\xAF\xCD\xCD\xAF ";
const std::string PROMPT = MARK + "Enter Menu Name: ";

// The user's menu (a V2.10 block behind a false start) and the distribution copy.
const Bytes OLD_MENU = menu_fixture::make_file(
    70000, {{FIRST + 3, menu_fixture::false_start()}, {40000, menu_fixture::make_block({})}});
constexpr std::int64_t OLD_BLOCK = 40000;
const Bytes DISTRIBUTION = menu_fixture::make_distribution(120000, 65432);
constexpr std::int64_t NEW_BLOCK = 65432;
const Bytes FRESH = menu_fixture::expected_fresh_copy(DISTRIBUTION, NEW_BLOCK, OLD_MENU, OLD_BLOCK);

// The whole screen as one string of 2000 bytes, so that a wrapped line reads on.
std::string screen_text(const Frame& f) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += row_text(f, row);
  return text;
}

std::int64_t mtime_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mtim.tv_sec;
}

class UpgradeDriver : public UpgradeRun {
 protected:
  void SetUp() override {
    UpgradeRun::SetUp();
    menu_fixture::write_file("ZX.EXE", DISTRIBUTION);
    struct timespec times[2] = {{567'993'600, 0}, {567'993'600, 0}};  // 1988
    utimensat(AT_FDCWD, "ZX.EXE", times, 0);
  }
  RunResult run_zxxfer(const Keys& keys) {
    state = upgrade::UpgradeState{};
    return run(keys, [this] { upgrade::run_on_terminal(state); });
  }
  upgrade::UpgradeState state;
};

// A power cut after "Completed" must find the upgrade on the disk: the fresh copy is
// flushed after its block write, and then the directory that holds it and the backup.
TEST_F(UpgradeDriver, FreshCopyAndDirectoryAreFlushed) {
  menu_fixture::write_file("MENU.EXE", OLD_MENU);
  test_seams::take_synced_paths();
  const RunResult r = run_zxxfer(Keys{ENTER} + typed("menu") + Keys{ENTER});
  ASSERT_EQ(r.exit_code, 0);
  const std::string dir = fs::canonical(".").string();
  EXPECT_EQ(test_seams::take_synced_paths(),
            (std::vector<std::string>{dir + "/MENU.EXE", dir}));
}

TEST_F(UpgradeDriver, FullRunRowsAndFiles) {
  menu_fixture::write_file("MENU.EXE", OLD_MENU);
  // Enter at the version box, the name, then Enter after a letter and an extended key.
  const RunResult r = run_zxxfer(Keys{ENTER} + typed("menu") + Keys{'x', 0, 0x3B, ENTER});
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_GE(r.frames.size(), 3u);
  const Frame& done = r.frames[r.frames.size() - 3];  // the wait after the last line
  const std::string rows[] = {
      " ",
      PROMPT + "menu",
      " ",
      " ",
      "* Renaming: MENU.EXE to: MENU.BAK.",
      " ",
      "* Copying: ZX.EXE to: MENU.EXE.",
      " ",
      "* Obtaining Old Configuration.",
      " ",
      "* Modifying New Configuration.",
      " ",
      "* Completed, Press ENTER to continue.",
  };
  for (int row = 5; row <= 17; ++row) {
    const std::string& want = rows[row - 5];
    EXPECT_EQ(rstrip(row_text(done, row)), rstrip(want)) << "row " << row;
    for (int col = 1; col <= static_cast<int>(want.size()); ++col)
      EXPECT_EQ(attr_at(done, col, row), 13) << col << "," << row;
  }
  EXPECT_EQ(char_at(done, 1, 1), 0xC9);  // the title bar stays
  EXPECT_EQ(rstrip(row_text(done, 18)), "");
  // The end: a cleared screen in attribute 7.
  EXPECT_EQ(screen_text(r.final_screen), std::string(2000, ' '));
  EXPECT_EQ(attr_at(r.final_screen, 40, 12), 7);

  EXPECT_EQ(menu_fixture::read_file("MENU.BAK"), OLD_MENU);
  EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), FRESH);
  EXPECT_EQ(mtime_of("MENU.EXE"), mtime_of("ZX.EXE"));
  EXPECT_EQ(menu_fixture::read_file("ZX.EXE"), DISTRIBUTION);
}

// Every spelling names MYMENU.EXE; files stored in lower case are found, and the backup
// and fresh copy are made beside the menu.
TEST_F(UpgradeDriver, TypedNamesAndLowerCaseFiles) {
  fs::rename("ZX.EXE", "zx.exe");
  for (const char* typed_name : {"mymenu", "mymenu.exe", "MYMENU.COM", "MyMenu."}) {
    SCOPED_TRACE(typed_name);
    for (const auto& entry : fs::directory_iterator(dir()))
      if (entry.path().filename() != "zx.exe") fs::remove(entry.path());
    menu_fixture::write_file("mymenu.exe", OLD_MENU);
    const RunResult r = run_zxxfer(Keys{ENTER} + typed(typed_name) + Keys{ENTER});
    ASSERT_EQ(r.exit_code, 0);
    const Frame& done = r.frames[r.frames.size() - 1];
    EXPECT_EQ(rstrip(row_text(done, 9)), "* Renaming: MYMENU.EXE to: MYMENU.BAK.");
    EXPECT_EQ(rstrip(row_text(done, 11)), "* Copying: ZX.EXE to: MYMENU.EXE.");
    EXPECT_EQ(state.menu_name, "MYMENU");
    EXPECT_EQ(menu_fixture::read_file("MYMENU.BAK"), OLD_MENU);
    EXPECT_EQ(menu_fixture::read_file("MYMENU.EXE"), FRESH);
    EXPECT_FALSE(fs::exists("mymenu.exe"));
  }
}

// Names that find no menu: the not-found line, and the prompt again.
TEST_F(UpgradeDriver, NamesThatFindNoMenu) {
  fs::create_directory("SUB.DIR");
  menu_fixture::write_file("SUB.DIR/MENU.EXE", OLD_MENU);
  menu_fixture::write_file("SUB.EXE", OLD_MENU);  // what the directory's full stop would name
  menu_fixture::write_file("RO.EXE", OLD_MENU);
  fs::permissions("RO.EXE", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    std::string typed;
    std::string tested;
  };
  const Case cases[] = {
      {"", ".EXE"},
      // Only the last component's full stop cuts: a directory's name keeps its own.
      {"sub.dir\\main", "SUB.DIR\\MAIN.EXE"},
      {"./main.x", "./MAIN.EXE"},
      {"../x.y/main", "../X.Y/MAIN.EXE"},
      {"ro", "RO.EXE"},                     // read-only counts as absent, also for root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const RunResult r = run_zxxfer(Keys{ENTER} + typed(c.typed));
    EXPECT_EQ(r.exit_code, -2);  // back at the prompt, waiting
    const std::string text = screen_text(r.frames.back());
    const std::size_t not_found = text.find(MARK + "Menu Not Found: " + c.tested + " ");
    EXPECT_NE(not_found, std::string::npos) << text;
    EXPECT_GT(text.rfind(PROMPT), not_found);
  }
}

// A name whose ".EXE" and ".BAK" would pass 79 characters is refused at the prompt, before
// anything is looked for or renamed: cut at 79, NAME.EXE and NAME.BAK would be NAME.EX and
// NAME.BA, other files. 75 characters fit.
TEST_F(UpgradeDriver, NamesTooLongForTheirFilesAreRefused) {
  const std::string fits(75, 'M');
  const std::string too_long(76, 'M');
  menu_fixture::write_file(too_long + ".EXE", OLD_MENU);
  menu_fixture::write_file(too_long + ".EX", OLD_MENU);
  for (const std::string& typed_name : {too_long, std::string(85, 'm'), too_long + ".exe"}) {
    SCOPED_TRACE(typed_name);
    const RunResult r = run_zxxfer(Keys{ENTER} + typed(typed_name));
    EXPECT_EQ(r.exit_code, -2);  // back at the prompt, waiting
    const std::string shown = upgrade::upper_case_ascii(typed_name.substr(0, 80));
    const std::string name = shown.substr(0, shown.find('.'));
    const std::string text = screen_text(r.frames.back());
    EXPECT_NE(text.find(MARK + "Menu Name Too Long: " + name + " "), std::string::npos) << text;
  }
  EXPECT_TRUE(fs::exists(too_long + ".EXE"));
  EXPECT_TRUE(fs::exists(too_long + ".EX"));
  EXPECT_FALSE(fs::exists(too_long + ".BA"));

  menu_fixture::write_file(fits + ".EXE", OLD_MENU);
  ASSERT_EQ(run_zxxfer(Keys{ENTER} + typed(fits) + Keys{ENTER}).exit_code, 0);
  EXPECT_TRUE(menu_fixture::read_file(fits + ".BAK") == OLD_MENU);
  EXPECT_TRUE(menu_fixture::read_file(fits + ".EXE") == FRESH);
}

// A failed attempt adds five rows: a blank, the prompt, two blanks and the not-found row.
TEST_F(UpgradeDriver, FailedAttemptRows) {
  menu_fixture::write_file("MENU.EXE", OLD_MENU);
  const RunResult r = run_zxxfer(Keys{ENTER} + typed("") + typed("menu") + Keys{ENTER});
  ASSERT_EQ(r.exit_code, 0);
  const Frame& done = r.frames.back();
  const std::string rows[] = {" ", PROMPT, " ", " ", MARK + "Menu Not Found: .EXE",
                              " ", PROMPT + "menu", " ", " ", "* Renaming: MENU.EXE to: MENU.BAK."};
  for (int row = 5; row <= 14; ++row)
    EXPECT_EQ(rstrip(row_text(done, row)), rstrip(rows[row - 5])) << "row " << row;
  EXPECT_EQ(rstrip(row_text(done, 22)), "* Completed, Press ENTER to continue.");
}

// The fatal box's text row as it stood at its wait.
std::string fatal_row(const RunResult& r) { return rstrip(row_text(r.frames.back(), 12)); }

TEST_F(UpgradeDriver, ExistingBackupIsNeverReplaced) {
  menu_fixture::write_file("MENU.EXE", OLD_MENU);
  menu_fixture::write_file("menu.bak", Bytes(10, 'b'));
  const RunResult r = run_zxxfer(Keys{ENTER} + typed("menu") + Keys{ENTER});
  EXPECT_EQ(r.exit_code, 7);
  ASSERT_GE(r.frames.size(), 2u);
  EXPECT_EQ(rstrip(row_text(r.frames.back(), 9)).substr(0, 12), "* Renaming: ");
  EXPECT_NE(fatal_row(r).find(MARK + "Error Renaming Menu: MENU \xBA"), std::string::npos)
      << fatal_row(r);
  EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), OLD_MENU);
  EXPECT_EQ(menu_fixture::read_file("menu.bak"), Bytes(10, 'b'));
}

// In a shared directory another user may create the menu's name between the rename and the
// copy (a file of theirs, or a link to a file of the victim's). The fresh copy is made only
// as a new file: the run ends in the copy's fatal box with exit 7, nothing is written into
// what holds the name, and the backup is the old menu.
TEST_F(UpgradeDriver, MenuNameTakenAfterTheRenameIsNeverWritten) {
  for (const bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "a link" : "a file");
    for (const char* name : {"MENU.EXE", "MENU.BAK", "VICTIM"}) fs::remove(name);
    menu_fixture::write_file("MENU.EXE", OLD_MENU);
    menu_fixture::write_file("VICTIM", Bytes(10, 'v'));
    const std::string taken = (fs::current_path() / "MENU.EXE").string();
    test_seams::set_before_create([&](const std::string& host_path) {
      if (fs::path(host_path).filename() != "MENU.EXE") return;
      if (as_link) {
        fs::create_symlink(fs::current_path() / "VICTIM", taken);
      } else {
        menu_fixture::write_file(taken, Bytes(10, 'o'));
      }
    });
    const RunResult r = run_zxxfer(Keys{ENTER} + typed("menu") + Keys{ENTER, ENTER});
    test_seams::set_before_create({});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_NE(fatal_row(r).find(MARK + "Fatal Error: Can not open: MENU.EXE \xBA"),
              std::string::npos)
        << fatal_row(r);
    EXPECT_EQ(menu_fixture::read_file("VICTIM"), Bytes(10, 'v'));
    if (!as_link) {
      EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), Bytes(10, 'o'));
    }
    EXPECT_EQ(menu_fixture::read_file("MENU.BAK"), OLD_MENU);
  }
}

// In a shared directory another user may put something else under the backup's or the fresh
// copy's name just before the block step opens it: a link to another file of the user's, or
// a file of their own. The block steps open only the files the upgrade made: the run stops
// with "Runtime error 005" at the open, and neither the other file nor the one put there is
// written.
TEST_F(UpgradeDriver, BlockStepsOpenOnlyTheFilesTheUpgradeMade) {
  struct Case {
    const char* what;
    const char* name;  // the name whose file is replaced at its open
    int open;          // which open of that name: the first of MENU.EXE is the existence test
    bool as_link;
  };
  for (const Case& c : {Case{"backup, a link", "MENU.BAK", 1, true},
                        Case{"backup, a file", "MENU.BAK", 1, false},
                        Case{"fresh copy, a link", "MENU.EXE", 2, true},
                        Case{"fresh copy, a file", "MENU.EXE", 2, false}}) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"MENU.EXE", "MENU.BAK", "OTHER.EXE", "PLANTED"}) fs::remove(name);
    menu_fixture::write_file("MENU.EXE", OLD_MENU);
    menu_fixture::write_file("OTHER.EXE", OLD_MENU);
    menu_fixture::write_file("PLANTED", OLD_MENU);
    bool replaced = false;
    int opens = 0;
    test_seams::set_before_open([&](const std::string& host_path) {
      if (fs::path(host_path).filename() != c.name || ++opens != c.open) return;
      replaced = true;
      if (c.as_link) {
        fs::remove(host_path);
        fs::create_symlink(fs::current_path() / "OTHER.EXE", host_path);
      } else {
        fs::rename("PLANTED", host_path);
      }
    });
    const RunResult r = run_zxxfer(Keys{ENTER} + typed("menu") + Keys{ENTER, ENTER});
    test_seams::set_before_open({});
    EXPECT_TRUE(replaced);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(screen_text(r.final_screen).find("Runtime error 005 at 0002:0210."),
              std::string::npos);
    EXPECT_EQ(menu_fixture::read_file("OTHER.EXE"), OLD_MENU);
    EXPECT_EQ(menu_fixture::read_file(c.name), OLD_MENU) << "what was put there is unchanged";
  }
}

// ZX names the distribution copy itself: it becomes the backup, and then it is missing.
TEST_F(UpgradeDriver, MenuNamedZx) {
  const RunResult r = run_zxxfer(Keys{ENTER} + typed("zx") + Keys{ENTER});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_NE(fatal_row(r).find(MARK + "Fatal Error: Can not open: ZX.EXE \xBA"), std::string::npos)
      << fatal_row(r);
  EXPECT_EQ(menu_fixture::read_file("ZX.BAK"), DISTRIBUTION);
  EXPECT_FALSE(fs::exists("ZX.EXE"));
}

// A menu elsewhere is upgraded where it lies, with ZX.EXE from the current directory.
TEST_F(UpgradeDriver, MenuInAnotherDirectoryOrDrive) {
  fs::create_directories("menus/main");
  fs::create_directory("floppy");
  const std::string floppy = (dir() / "floppy").string();
  ASSERT_EQ(setenv("DOS_DRIVE_A", floppy.c_str(), 1), 0);
  struct Case {
    std::string typed;
    fs::path where;
    std::string shown;
  };
  const Case cases[] = {
      {"menus\\main\\menu", "menus/main", "MENUS\\MAIN\\MENU"},
      {"a:menu", "floppy", "A:MENU"},
      {"A:\\menu", "floppy", "A:\\MENU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const auto& entry : fs::directory_iterator(c.where)) fs::remove(entry.path());
    menu_fixture::write_file((c.where / "menu.exe").string(), OLD_MENU);
    const RunResult r = run_zxxfer(Keys{ENTER} + typed(c.typed) + Keys{ENTER});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(rstrip(row_text(r.frames.back(), 9)),
              "* Renaming: " + c.shown + ".EXE to: " + c.shown + ".BAK.");
    EXPECT_EQ(menu_fixture::read_file((c.where / "MENU.BAK").string()), OLD_MENU);
    EXPECT_EQ(menu_fixture::read_file((c.where / "MENU.EXE").string()), FRESH);
    EXPECT_FALSE(fs::exists("MENU.EXE"));
    EXPECT_FALSE(fs::exists("MENU.BAK"));
  }
  unsetenv("DOS_DRIVE_A");
}

TEST_F(UpgradeDriver, BreakAtThePromptEndsWith255) {
  menu_fixture::write_file("MENU.EXE", OLD_MENU);
  const RunResult r = run_zxxfer(Keys{ENTER, 'm', 'e', 3});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(screen_text(r.final_screen).find(PROMPT + "me^C"), std::string::npos);
  EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), OLD_MENU);
  EXPECT_FALSE(fs::exists("MENU.BAK"));
}

TEST(Uppercase, OnlyAsciiLettersChange) {
  EXPECT_EQ(upgrade::upper_case_ascii("a:\\menu\x84z{`"), "A:\\MENU\x84Z{`");
}

}  // namespace
