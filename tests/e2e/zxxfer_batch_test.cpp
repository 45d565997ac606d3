// zxxfer from a script: the real binary copied into a temporary directory and run with no
// terminal (standard input from /dev/null, output to pipes). The batch upgrade is held
// against the interactive upgrade of a twin workspace in a real terminal; every failure's
// exit code and message, what each form leaves on disk, and the block shown by --show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/zxxfer_e2e.h"
#include "support/batch_run.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"

namespace {

using namespace zxxfer_e2e;
using menu_fixture::make_block;
using menu_fixture::make_distribution;
using menu_fixture::make_file;

const std::string USAGE = "usage: zxxfer [--help | --version | --show FILE | [--] NAME]\n";
const std::string TRY = "Try 'zxxfer --help' for more information.\n";
const Bytes OLD_MENU = make_file(60000, {{FIRST + 9, menu_fixture::false_start()},
                                         {30000, make_block({})}});
const Bytes DISTRIBUTION = make_distribution(90000, 45678);

batch_run::Result run_in(const Workspace& w, const std::vector<std::string>& args,
                         std::vector<std::pair<std::string, std::string>> env = {}) {
  std::vector<std::string> argv = {w.binary};
  argv.insert(argv.end(), args.begin(), args.end());
  return batch_run::run(argv, {.workdir = w.dir.path(), .env = std::move(env)});
}

// The DOS name of a host directory through drive C:, which is the host's root.
std::string c_drive_name(std::string host_dir) {
  std::replace(host_dir.begin(), host_dir.end(), '/', '\\');
  return "C:" + host_dir;
}

// Every file of the workspace but the program, with its bytes, stamped where its time is
// the distribution copy's.
std::vector<FileSpec> files_of(const Workspace& w) {
  std::vector<FileSpec> files;
  for (const std::string& path : w.listing()) {
    struct stat st {};
    ::stat(w.file(path).c_str(), &st);
    files.push_back({path, menu_fixture::read_file(w.file(path)),
                     st.st_mtim.tv_sec == DISTRIBUTION_TIME});
  }
  return files;
}

// The program's own version, the release's and the licence, as GNU programs give them.
const std::string VERSION_BEGINS = "zxxfer (vellix-zxxfer " RELEASE_VERSION ") 2.20\n"
    "Copyright (C) 2026 The vellix and zxxfer developers.\n"
    "License: MIT <https://opensource.org/licenses/MIT>.\n";

TEST(ZxxferBatch, OptionsAnswerWithoutTouchingAFile) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_begins;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, USAGE + "\n", ""},
      {{"-h", "mymenu"}, 0, USAGE + "\n", ""},
      {{"--version"}, 0, VERSION_BEGINS, ""},
      {{"mymenu", "-V"}, 0, VERSION_BEGINS, ""},
      {{"--bogus"}, 2, "", "zxxfer: unrecognized option '--bogus'\n" + TRY},
      {{"-x"}, 2, "", "zxxfer: invalid option -- 'x'\n" + TRY},
      {{"--show"}, 2, "", "zxxfer: option '--show' requires an argument\n" + TRY},
      {{"--version=2"}, 2, "", "zxxfer: option '--version' doesn't allow an argument\n" + TRY},
      {{"--show", "a", "b"}, 2, "", "zxxfer: extra operand 'b'\n" + TRY},
      {{"--show=a", "--show=b"}, 2, "", "zxxfer: --show takes one FILE\n" + TRY},
      {{"mymenu", "other"}, 2, "", "zxxfer: extra operand 'other'\n" + TRY},
      {{"--"}, 2, "", "zxxfer: missing menu NAME\n" + TRY},
  };
  Workspace w;
  const std::vector<FileSpec> layout = {{"MYMENU.EXE", OLD_MENU}, {"ZX.EXE", DISTRIBUTION}};
  w.lay_out(layout);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const batch_run::Result r = run_in(w, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (c.out_begins.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_TRUE(r.out.starts_with(c.out_begins)) << r.out;
    }
    EXPECT_EQ(r.err, c.err);
    w.expect_files(layout);
  }
}

// Each spelling the prompt takes: the batch upgrade leaves the files that the interactive
// upgrade of a twin workspace leaves, and says each step on a line of standard output.
TEST(ZxxferBatch, UpgradeLeavesTheFilesOfTheInteractiveUpgrade) {
  struct Case {
    const char* what;
    std::string menu;      // where the old menu lies in the workspace
    std::string spelling;  // the name given; {dir} stands for the workspace as a C: name
    std::string shown;     // the name in the step lines
  };
  const std::vector<Case> cases = {
      {"a name in the current directory", "mymenu.exe", "MyMenu.exe", "MYMENU"},
      {"a path through drive C:", "menus/main.exe", "{dir}\\menus\\main", "{DIR}\\MENUS\\MAIN"},
      {"a drive letter", "floppy/MENU.EXE", "a:menu", "A:MENU"},
      {"full stops in the directories", "sub.d/menu.exe", "./sub.d/menu.x", "./SUB.D/MENU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto name_in = [](std::string pattern, const Workspace& w) {
      std::string dir = c_drive_name(w.dir.path());
      if (const std::size_t at = pattern.find("{dir}"); at != std::string::npos)
        pattern.replace(at, 5, dir);
      std::transform(dir.begin(), dir.end(), dir.begin(), ::toupper);
      if (const std::size_t at = pattern.find("{DIR}"); at != std::string::npos)
        pattern.replace(at, 5, dir);
      return pattern;
    };
    const std::vector<FileSpec> layout = {{c.menu, OLD_MENU}, {"ZX.EXE", DISTRIBUTION, true}};

    Workspace twin;
    // A full stop in the temporary directory's path would end the name there.
    if (c.spelling.starts_with("{dir}") && twin.dir.path().find('.') != std::string::npos) {
      ADD_FAILURE() << "the temporary directory's path holds a full stop: " << twin.dir.path();
      continue;
    }
    twin.lay_out(layout);
    const std::vector<std::pair<std::string, std::string>> twin_env = {
        {"DOS_DRIVE_A", twin.file("floppy")}};
    {
      tmux_harness::Session s({.command = twin.binary, .workdir = twin.dir.path(), .env = twin_env});
      ASSERT_TRUE(reach_prompt(s));
      type_line(s, name_in(c.spelling, twin));
      ASSERT_TRUE(s.wait_for_text("* Completed, Press ENTER to continue.")) << s.capture().text();
      s.send_keys({"Enter"});
      ASSERT_EQ(s.wait_exit(), 0);
    }
    const std::vector<FileSpec> upgraded = files_of(twin);
    ASSERT_EQ(upgraded.size(), 3u);

    Workspace w;
    w.lay_out(layout);
    const batch_run::Result r =
        run_in(w, {name_in(c.spelling, w)}, {{"DOS_DRIVE_A", w.file("floppy")}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::string shown = name_in(c.shown, w);
    EXPECT_EQ(r.out, "* Renaming: " + shown + ".EXE to: " + shown + ".BAK.\n" +
                         "* Copying: ZX.EXE to: " + shown + ".EXE.\n" +
                         "* Obtaining Old Configuration.\n" + "* Modifying New Configuration.\n" +
                         "* Completed.\n");
    w.expect_files(upgraded);
  }
}

// Every failure: exit code 7 with its message on standard error, and the files it leaves.
TEST(ZxxferBatch, FailuresReportTheirMessage) {
  const Bytes no_block = make_file(60000, {});
  struct Case {
    const char* what;
    std::vector<FileSpec> before;
    std::string name;
    std::string out;
    std::string err;
    std::vector<FileSpec> after;
  };
  const std::string renaming = "* Renaming: MYMENU.EXE to: MYMENU.BAK.\n";
  const std::string copying = "* Copying: ZX.EXE to: MYMENU.EXE.\n";
  const std::vector<Case> cases = {
      {"no such menu", {{"ZX.EXE", DISTRIBUTION}}, "nope.exe", "",
       "Menu Not Found: NOPE.EXE\nzxxfer: NOPE.EXE: No such file or directory\n",
       {{"ZX.EXE", DISTRIBUTION}}},
      {"a read-only menu", {{"MYMENU.EXE", OLD_MENU, false, true}, {"ZX.EXE", DISTRIBUTION}},
       "mymenu", "", "Menu Not Found: MYMENU.EXE\nzxxfer: MYMENU.EXE: Permission denied\n",
       {{"MYMENU.EXE", OLD_MENU}, {"ZX.EXE", DISTRIBUTION}}},
      {"a backup that exists",
       {{"MYMENU.EXE", OLD_MENU}, {"MYMENU.BAK", no_block}, {"ZX.EXE", DISTRIBUTION}}, "mymenu",
       renaming, "Error Renaming Menu: MYMENU\nzxxfer: MYMENU.BAK: File exists\n",
       {{"MYMENU.EXE", OLD_MENU}, {"MYMENU.BAK", no_block}, {"ZX.EXE", DISTRIBUTION}}},
      {"no distribution copy", {{"MYMENU.EXE", OLD_MENU}}, "mymenu", renaming + copying,
       "Fatal Error: Can not open: ZX.EXE\nzxxfer: ZX.EXE: No such file or directory\n",
       {{"MYMENU.BAK", OLD_MENU}}},
      {"an old menu without a block", {{"MYMENU.EXE", no_block}, {"ZX.EXE", DISTRIBUTION}},
       "mymenu", renaming + copying + "* Obtaining Old Configuration.\n",
       "ObtainConfig: File Corrupted, Re-load from distribution disk!\n"
       "zxxfer: MYMENU.BAK: no whole configuration block with the menu's key tag\n",
       {{"MYMENU.BAK", no_block}, {"MYMENU.EXE", DISTRIBUTION}, {"ZX.EXE", DISTRIBUTION}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    w.lay_out(c.before);
    const batch_run::Result r = run_in(w, {c.name});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    w.expect_files(c.after);
  }
}

// --show reads the file only: the first acceptable block wins, as the scan says, and a
// read-only file is shown too.
TEST(ZxxferBatch, ShowPrintsTheFirstBlock) {
  const Bytes v210 = make_block({});
  const Bytes v220 = make_block({.tag = menu_fixture::TAG_V220, .banner = menu_fixture::BANNER_V220});
  const std::string v210_lines = "tag: Zentorix «*» V2.10 «» 17 Nov 1987\nbanner: " +
                                 menu_fixture::LONG_BANNER.substr(0, 76) + "\n";
  struct Case {
    const char* what;
    Bytes file;
    bool read_only;
    std::string locale;
    int exit_code;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"one block", make_file(40000, {{30000, v210}}), false, "C.UTF-8", 0,
       "position: 30000\n" + v210_lines + "size: 40000\ndate: 1988-01-01 00:00:00\n", ""},
      {"the first of two", make_file(40000, {{FIRST, v220}, {30000, v210}}), true, "C.UTF-8", 0,
       "position: 17651\ntag: Zentorix «*» V2.20 «» 08 May 1988\nbanner: " +
           menu_fixture::BANNER_V220 + "\nsize: 40000\ndate: 1988-01-01 00:00:00\n",
       ""},
      {"ASCII look-alikes outside UTF-8", make_file(40000, {{30000, v210}}), false, "C", 0,
       "position: 30000\ntag: Zentorix <*> V2.10 <> 17 Nov 1987\nbanner: " +
           menu_fixture::LONG_BANNER.substr(0, 76) + "\nsize: 40000\ndate: 1988-01-01 00:00:00\n",
       ""},
      {"no block", make_file(40000, {{FIRST - 1, v220}}), false, "C.UTF-8", 7, "",
       "zxxfer: MENU.EXE: no configuration block\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    const std::vector<FileSpec> layout = {{"menu.exe", c.file, true, c.read_only}};
    w.lay_out(layout);
    const batch_run::Result r =
        run_in(w, {"--show", "MENU.EXE"}, {{"TZ", "UTC"}, {"LC_ALL", c.locale}});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    w.expect_files(layout);
  }
  Workspace w;
  const batch_run::Result missing = run_in(w, {"--show", "MENU.EXE"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "Runtime error 002 at 0002:0310.\nzxxfer: MENU.EXE: No such file or directory\n");
}

// A name that the 79 characters of a DOS name would cut (to NAME.EX and NAME.BA, other
// files) is refused before anything is looked for or renamed; 75 characters fit.
TEST(ZxxferBatch, NamesTooLongForTheirFilesAreRefused) {
  const std::string too_long(76, 'M');
  const std::string long_file = std::string(80, 'S');
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{too_long}, "zxxfer: NAME: with .EXE or .BAK it would pass the 79 characters of a name\n"},
      {{"--show", long_file}, "zxxfer: FILE: names are at most 79 characters\n"},
  };
  const std::vector<FileSpec> layout = {{too_long + ".EXE", OLD_MENU},
                                        {too_long + ".EX", OLD_MENU},
                                        {long_file.substr(0, 79), OLD_MENU},
                                        {"ZX.EXE", DISTRIBUTION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Workspace w;
    w.lay_out(layout);
    const batch_run::Result r = run_in(w, c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    w.expect_files(layout);
  }
  Workspace w;
  const std::string fits(75, 'M');
  w.lay_out({{fits + ".EXE", OLD_MENU}, {"ZX.EXE", DISTRIBUTION}});
  EXPECT_EQ(run_in(w, {fits}).exit_code, 0);
}

// --show prints a size past 2 GiB (and past 4 GiB) as it is: a sparse file, its block near
// the start.
TEST(ZxxferBatch, ShowPrintsSizesPast2GiB) {
  for (const std::int64_t size : {std::int64_t{3} << 30, std::int64_t{5} << 30}) {
    SCOPED_TRACE(size);
    Workspace w;
    w.lay_out({{"BIG.EXE", make_file(40000, {{30000, make_block({})}})}});
    ASSERT_EQ(::truncate(w.file("BIG.EXE").c_str(), size), 0);
    const batch_run::Result r = run_in(w, {"--show", "BIG.EXE"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("position: 30000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("size: " + std::to_string(size) + "\n"), std::string::npos) << r.out;
  }
}

}  // namespace
