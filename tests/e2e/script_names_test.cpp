// Names given on the command line, in a UTF-8 locale, in the C locale and in an ISO-8859-1
// locale: a FILE of vellix and a NAME of zxxfer name the file they spell, a letter that code
// page 437 lacks is refused before any file is touched, and a byte the locale does not
// decode is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "support/batch_run.h"
#include "support/file_bytes.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"

namespace {

using file_bytes::read_all;
using file_bytes::write_all;

batch_run::Result run(const std::string& dir, const std::string& program,
                      const std::vector<std::string>& args, const char* locale) {
  std::vector<std::string> argv = {dir + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  return batch_run::run(argv, {.workdir = dir, .env = {{"LC_ALL", locale}}});
}

const std::string TEXT = "A title\r\nline 1\r\n";

TEST(ScriptNames, VellixFileNamesTheFileItSpells) {
  struct Case {
    const char* locale;
    std::vector<std::string> args;
    std::vector<std::string> files;  // laid out before the run, holding TEXT
    int exit_code;
    std::vector<std::string> after;  // the names afterwards
    std::string err_has;
  } const cases[] = {
      {"C.UTF-8", {"--export", "é.txt"}, {"é.txt"}, 0, {"é.txt"}, ""},
      {"C", {"--export", "é.txt"}, {"é.txt"}, 0, {"é.txt"}, ""},
      {"C.UTF-8", {"--export", "éé.txt"}, {}, 0, {"éé.txt"}, ""},
      {"C.UTF-8", {"--import", "ö.txt"}, {"ö.txt"}, 0, {"ö.txt"}, ""},
      {"C", {"--import", "ö.txt"}, {"ö.txt"}, 0, {"ö.txt"}, ""},
      {"C", {"--export", "日本.txt"}, {}, 0, {"日本.txt"}, ""},
      {"C", {"--import", "日本語.txt"}, {"日本語.txt"}, 0, {"日本語.txt"}, ""},
      // Code page 437 has no 日: the name is refused, and nothing is made or read.
      {"C.UTF-8", {"--export", "日本.txt"}, {}, 2, {}, "'日' has no letter in code page 437"},
      {"C.UTF-8", {"--import", "日本語.txt"}, {"日本語.txt"}, 2, {"日本語.txt"}, "'日'"},
      // µùÑ in code page 437 are the bytes of 日: they would name 日.txt.
      {"C.UTF-8", {"--export", "µùÑ.txt"}, {"日.txt"}, 2, {"日.txt"}, "another name"},
      // A byte that does not decode is kept: the file is found by its bytes.
      {"C.UTF-8", {"--import", "\xff.txt"}, {"\xff.txt"}, 0, {"\xff.txt"}, ""},
      {"C", {"--import", "\xff.txt"}, {"\xff.txt"}, 0, {"\xff.txt"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.args[0] + " " + c.args[1]);
    tmux_harness::TempDir dir("script-names");
    tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
    for (const std::string& name : c.files) write_all(dir.path() + "/" + name, TEXT);
    const std::string program = read_all(dir.path() + "/vellix");

    const batch_run::Result r = run(dir.path(), "vellix", c.args, c.locale);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    EXPECT_EQ(file_bytes::names_beside(dir.path(), "vellix"), c.after);
    const bool imported = c.args[0] == "--import" && c.exit_code == 0;
    EXPECT_EQ(read_all(dir.path() + "/vellix") != program, imported);
    if (c.args[0] == "--export" && c.exit_code == 0) {
      EXPECT_TRUE(read_all(dir.path() + "/" + c.after[0]).starts_with("                    "));
    }
  }
}

TEST(ScriptNames, ZxxferNameNeverUpgradesAnotherMenu) {
  const menu_fixture::Bytes old_menu =
      menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}});
  const menu_fixture::Bytes distribution = menu_fixture::make_distribution(90000, 45678);
  struct Case {
    const char* locale;
    std::string name;
    std::string menu;     // the menu the name means, laid out beside MENU.EXE and MEN.EXE
    int exit_code;
    std::string err_has;
  } const cases[] = {
      // Code page 437 has no 日: refused, and MENU.EXE is not upgraded in its place.
      {"C.UTF-8", "MENU日", "MENU日.EXE", 2, "'日' has no letter in code page 437"},
      {"C", "MENU日", "MENU日.EXE", 0, ""},
      // A byte that does not decode is kept: MEN.EXE is never looked for.
      {"C.UTF-8", "MEN\xff", "MEN\xff.EXE", 0, ""},
      {"C", "MEN\xff", "MEN\xff.EXE", 0, ""},
      {"C.UTF-8", "menué", "MENUé.EXE", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.name);
    tmux_harness::TempDir dir("script-names");
    tmux_harness::copy_binary(program_paths::zxxfer(), dir.path(), "zxxfer");
    const std::string d = dir.path() + "/";
    const std::vector<std::string> others = {"MENU.EXE", "MEN.EXE"};
    for (const std::string& other : others) menu_fixture::write_file(d + other, old_menu);
    menu_fixture::write_file(d + c.menu, old_menu);
    menu_fixture::write_file(d + "ZX.EXE", distribution);

    const batch_run::Result r = run(dir.path(), "zxxfer", {c.name}, c.locale);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    // The other menus are never touched; the one named is upgraded or left whole.
    for (const std::string& other : others)
      EXPECT_EQ(menu_fixture::read_file(d + other), old_menu) << other;
    const std::vector<std::string> names = file_bytes::names_beside(dir.path(), "zxxfer");
    EXPECT_EQ(names.size(), c.exit_code == 0 ? 5u : 4u);
    if (c.exit_code != 0) {
      EXPECT_EQ(menu_fixture::read_file(d + c.menu), old_menu);
    }
  }
}

// In a locale of another encoding names are read and made in that encoding: é is 0xE9 in
// ISO-8859-1 and 0x82 in code page 437. The locale is built for the test (localedef).
TEST(ScriptNames, NamesInTheLocalesOwnEncoding) {
  tmux_harness::TempDir locales("script-names-locale");
  const std::string locale_dir = locales.path() + "/de_DE.ISO-8859-1";
  const batch_run::Result made =
      batch_run::run({"/usr/bin/localedef", "-i", "de_DE", "-f", "ISO-8859-1", locale_dir});
  if (made.exit_code != 0) GTEST_SKIP() << "localedef cannot build de_DE.ISO-8859-1";
  const std::vector<std::pair<std::string, std::string>> env = {
      {"LOCPATH", locales.path()}, {"LC_ALL", "de_DE.ISO-8859-1"}};

  tmux_harness::TempDir dir("script-names");
  const std::string d = dir.path() + "/";
  tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "n\xF6tes");
  write_all(d + "\xE9.txt", TEXT);
  const auto run_notes = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {d + "n\xF6tes"};
    argv.insert(argv.end(), args.begin(), args.end());
    return batch_run::run(argv, {.workdir = dir.path(), .env = env});
  };
  EXPECT_EQ(run_notes({"--import", "\xE9.txt"}).exit_code, 0);
  EXPECT_EQ(run_notes({"--export", "\xE9.txt"}).exit_code, 0);
  EXPECT_EQ(run_notes({"--export"}).exit_code, 0);  // named after the program: nötes.TXT
  // ¤ (0xA4) has no letter in code page 437.
  const batch_run::Result refused = run_notes({"--export", "\xA4.txt"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(file_bytes::names_beside(dir.path(), "n\xF6tes"),
            (std::vector<std::string>{"n\xF6tes.TXT", "\xE9.txt"}));
  EXPECT_EQ(read_all(d + "\xE9.txt"), read_all(d + "n\xF6tes.TXT"));
  EXPECT_NE(read_all(d + "\xE9.txt"), TEXT);
}

}  // namespace
