// The Windows build's file work under wine, against the Linux build's on the same files:
// vellix.exe's F6 writes the bytes that vellix's export writes, zxxfer.exe's whole upgrade
// leaves the files, bytes and date that zxxfer's leaves, and vellix.exe's F9 and Esc
// rewrite the running program file, the next start showing the new document with nothing
// left beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/vellix_screens.h"
#include "support/file_bytes.h"
#include "support/batch_run.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"
#include "support/wine_run.h"

namespace {

using namespace vellix_screens;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

using wine_run::WINDOWS_VELLIX;
using wine_run::WINDOWS_ZXXFER;
using wine_run::WINE_WAIT;
// The distribution copy's time stamp (1988), which the fresh copy must carry.
constexpr std::time_t DISTRIBUTION_TIME = 567'993'600;

std::unique_ptr<Session> start_under_wine(const std::string& dir, const std::string& program) {
  auto session = std::make_unique<Session>(tmux_harness::SessionOptions{
      .command = wine_run::command(program), .workdir = dir, .shell_survives_interrupt = true});
  EXPECT_TRUE(wine_run::wait_for_console(*session)) << session->capture().text();
  return session;
}

// Runs a shell line in dir; answers its exit status.
int run_in(const std::string& dir, const std::string& line) {
  return tmux_harness::run_capture({"sh", "-c", "cd '" + dir + "' && " + line}).first;
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

std::time_t modified(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

void open_bar_and_press(Session& s, const std::string& key) {
  s.send_keys({"F1"});
  ASSERT_TRUE(s.wait_for_text("F6:Dump Text", WINE_WAIT)) << s.capture().text();
  s.send_keys({key});
}

void wait_for_page(Session& s) {
  ASSERT_TRUE(s.wait_until(
      [](const Screen& scr) { return scr.row_text(25).find(" Of File:") != std::string::npos; },
      WINE_WAIT))
      << s.capture().text();
}

class WineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wine_run::programs_built())
      GTEST_SKIP() << "no Windows build in " << WINDOWS_BUILD_DIR << ": make windows";
    ASSERT_TRUE(wine_run::ensure_prefix()) << "no wine prefix at " << wine_run::prefix();
  }
  std::string in(const TempDir& dir, const std::string& name) { return dir.path() + "/" + name; }
};

TEST_F(WineFiles, F6WritesTheLinuxExportsBytes) {
  TempDir windows{"wine-export"}, linux{"linux-export"};
  tmux_harness::copy_binary(WINDOWS_VELLIX, windows.path(), "vellix.exe");
  tmux_harness::copy_binary(VELLIX_BINARY, linux.path(), "vellix");
  ASSERT_EQ(run_in(linux.path(), "./vellix --export"), 0);

  auto s = start_under_wine(windows.path(), "./vellix.exe");
  wait_for_page(*s);
  open_bar_and_press(*s, "F6");
  wait_for_page(*s);
  s->send_keys({"Escape"});
  ASSERT_EQ(s->wait_exit(WINE_WAIT), 0);

  const std::string exported = file_bytes::read_all(in(linux, "vellix.TXT"));
  ASSERT_GT(exported.size(), 1000u);
  EXPECT_EQ(file_bytes::read_all(in(windows, "vellix.TXT")), exported);

  // The scripted export to standard output: the same bytes, no line end translated.
  const auto [status, written] = tmux_harness::run_capture(
      {"sh", "-c",
       "cd '" + windows.path() + "' && " + wine_run::command("./vellix.exe", "--export -")});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(written, exported);
}

// Names on the command line are read as the wide text they are, with the Linux build's
// rules: a letter that code page 437 has names that letter (MENUΩ is not MENUO, whatever
// the ANSI code page makes of it), and one it lacks is refused with 2, nothing touched.
TEST_F(WineFiles, CommandLineNamesKeepTheirLetters) {
  const menu_fixture::Bytes menu =
      menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}});
  TempDir dir{"wine-names"};
  menu_fixture::write_file(in(dir, "MENUO.EXE"), menu);
  menu_fixture::write_file(in(dir, "ZX.EXE"), menu_fixture::make_distribution(90000, 45678));
  tmux_harness::copy_binary(WINDOWS_ZXXFER, dir.path(), "zxxfer.exe");
  struct Case {
    const char* name;
    int exit_code;
  };
  for (const Case& c : {Case{"MENU\u03A9", 7}, Case{"MENU\u65E5", 2}}) {
    SCOPED_TRACE(c.name);
    const std::string line =
        wine_run::command("./zxxfer.exe", std::string("'") + c.name + "'") + " >/dev/null 2>&1";
    EXPECT_EQ(run_in(dir.path(), line), c.exit_code);
    EXPECT_TRUE(menu_fixture::read_file(in(dir, "MENUO.EXE")) == menu);
    EXPECT_FALSE(std::filesystem::exists(in(dir, "MENUO.BAK")));
  }
}

// A start makes no file in the program's folder to learn whether it may be written: the
// folder keeps its time, as on Linux, which only asks.
TEST_F(WineFiles, AStartMakesNoFileInTheProgramsFolder) {
  TempDir dir{"wine-start"};
  tmux_harness::copy_binary(WINDOWS_VELLIX, dir.path(), "vellix.exe");
  struct stat before {};
  ASSERT_EQ(stat(dir.path().c_str(), &before), 0);
  ASSERT_EQ(run_in(dir.path(), wine_run::command("./vellix.exe", "--version") + " >/dev/null"), 0);
  struct stat after {};
  ASSERT_EQ(stat(dir.path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"vellix.exe"});
}

// The export into a pipe whose reader is gone is the write error 101, as on Linux.
TEST_F(WineFiles, ExportIntoAClosedPipeIs101) {
  TempDir dir{"wine-pipe"};
  const std::string program = tmux_harness::copy_binary(WINDOWS_VELLIX, dir.path(), "vellix.exe");
  const batch_run::Result r = batch_run::run(
      {"/usr/bin/env", "WINEPREFIX=" + wine_run::prefix(), "WINEDEBUG=-all",
       "WINEDLLOVERRIDES=mscoree,mshtml=", "wine", program, "--export", "-"},
      {.workdir = dir.path(), .output = batch_run::Output::closed_pipe});
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_EQ(r.err.rfind("Runtime error 101 at ", 0), 0u) << r.err;
}

// The option forms under Windows: /? asks for the help, as Windows programs take it, and
// GNU's forms are the Linux build's.
TEST_F(WineFiles, OptionsAsOnLinuxAndSlashQuestionMark) {
  TempDir windows{"wine-options"};
  struct Case {
    std::string program;
    std::string args;
    std::string begins;
  };
  const std::vector<Case> cases = {
      {"vellix.exe", "'/?'", "usage: vellix [--help"},
      {"zxxfer.exe", "'/?'", "usage: zxxfer [--help"},
      {"vellix.exe", "-V", "vellix (vellix-zxxfer " RELEASE_VERSION ") 1.20\r\n"},
      {"vellix.exe", "--export=- --utf8", "                    Zentorix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args);
    tmux_harness::copy_binary(c.program == "vellix.exe" ? WINDOWS_VELLIX : WINDOWS_ZXXFER,
                              windows.path(), c.program);
    const auto [status, written] = tmux_harness::run_capture(
        {"sh", "-c", "cd '" + windows.path() + "' && " + wine_run::command("./" + c.program, c.args)});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(written.starts_with(c.begins)) << written;
  }
}

TEST_F(WineFiles, ZxxferUpgradesAsTheLinuxBuildDoes) {
  const menu_fixture::Bytes old_menu = menu_fixture::make_file(
      60000, {{menu_fixture::FIRST_BLOCK_POSITION + 9, menu_fixture::false_start()},
              {30000, menu_fixture::make_block({})}});
  const menu_fixture::Bytes distribution = menu_fixture::make_distribution(90000, 45678);
  TempDir windows{"wine-upgrade"}, linux{"linux-upgrade"};
  for (const TempDir* dir : {&windows, &linux}) {
    menu_fixture::write_file(in(*dir, "MYMENU.EXE"), old_menu);
    menu_fixture::write_file(in(*dir, "ZX.EXE"), distribution);
    struct timespec times[2] = {{DISTRIBUTION_TIME, 0}, {DISTRIBUTION_TIME, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, in(*dir, "ZX.EXE").c_str(), times, 0), 0);
  }
  tmux_harness::copy_binary(WINDOWS_ZXXFER, windows.path(), "zxxfer.exe");
  tmux_harness::copy_binary(ZXXFER_BINARY, linux.path(), "zxxfer");
  ASSERT_EQ(run_in(linux.path(), "./zxxfer MyMenu >/dev/null"), 0);

  auto s = start_under_wine(windows.path(), "./zxxfer.exe");
  ASSERT_TRUE(s->wait_for_text("Press Enter to continue.", WINE_WAIT)) << s->capture().text();
  s->send_keys({"Enter"});
  ASSERT_TRUE(s->wait_for_text("Enter Menu Name:", WINE_WAIT)) << s->capture().text();
  s->send_text("MyMenu");
  s->send_keys({"Enter"});
  ASSERT_TRUE(s->wait_for_text("* Completed, Press ENTER to continue.", WINE_WAIT))
      << s->capture().text();
  s->send_keys({"Enter"});
  ASSERT_EQ(s->wait_exit(WINE_WAIT), 0);

  std::set<std::string> windows_names = names_in(windows.path());
  std::set<std::string> linux_names = names_in(linux.path());
  windows_names.erase("zxxfer.exe");
  linux_names.erase("zxxfer");
  EXPECT_EQ(windows_names, (std::set<std::string>{"MYMENU.BAK", "MYMENU.EXE", "ZX.EXE"}));
  EXPECT_EQ(windows_names, linux_names);
  for (const std::string& name : linux_names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(file_bytes::read_all(in(windows, name)), file_bytes::read_all(in(linux, name)));
    EXPECT_EQ(modified(in(windows, name)), modified(in(linux, name)));
  }
  EXPECT_EQ(modified(in(windows, "MYMENU.EXE")), DISTRIBUTION_TIME);
  EXPECT_EQ(menu_fixture::read_file(in(windows, "MYMENU.EXE")),
            menu_fixture::expected_fresh_copy(distribution, 45678, old_menu, 30000));
}

TEST_F(WineFiles, F9AndEscRewriteTheRunningProgram) {
  TempDir dir{"wine-update"};
  const std::string program = tmux_harness::copy_binary(WINDOWS_VELLIX, dir.path(), "vellix.exe");
  file_bytes::write_all(in(dir, "vellix.TXT"),
                        "Notes of our own\r\nThe first line\r\nThe second\r\n");

  auto s = start_under_wine(dir.path(), "./vellix.exe");
  wait_for_page(*s);
  open_bar_and_press(*s, "F9");
  ASSERT_TRUE(s->wait_for_text("Notes of our own", WINE_WAIT)) << s->capture().text();
  wait_for_page(*s);
  s->send_keys({"Escape"});
  ASSERT_EQ(s->wait_exit(WINE_WAIT), 0);
  const Document stored = read_document(program);
  ASSERT_EQ(stored.lines.size(), 277u) << "no document record in the rewritten program";
  EXPECT_EQ(stored.lines[0], "Notes of our own");
  EXPECT_EQ(stored.lines[1], "The first line");
  EXPECT_EQ(stored.maxent, 23);

  // The next start shows the new document, and what the update put aside is gone.
  s = start_under_wine(dir.path(), "./vellix.exe");
  ASSERT_TRUE(s->wait_for_text("The second", WINE_WAIT)) << s->capture().text();
  EXPECT_NE(s->capture().row_text(1).find("Notes of our own"), std::string::npos);
  s->send_keys({"Escape"});
  ASSERT_EQ(s->wait_exit(WINE_WAIT), 0);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"vellix.exe", "vellix.TXT"}));
}

// A shipper strips the programs. strip moves the .exe's record towards the start of the
// file, before the position stored in it, which the search still finds by its second try;
// the Linux program keeps its record in place. Either way, after --import, --export gives
// back the imported document and the record's new position is stored.
TEST_F(WineFiles, StrippedProgramsImportAndExport) {
  struct Case {
    const char* what;
    std::string binary;
    std::string name;
    std::string strip;
    std::string run;
  };
  const std::vector<Case> cases = {
      {"Linux", VELLIX_BINARY, "vellix", "strip", "./vellix"},
      {"Windows", WINDOWS_VELLIX, "vellix.exe", "x86_64-w64-mingw32-strip",
       wine_run::command("vellix.exe")},
  };
  // A title and one page of 23 body lines: the export gives back exactly these bytes.
  std::string document = "Stripped and updated\r\n";
  for (int line = 1; line <= 23; ++line) document += "Body line " + std::to_string(line) + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir{"wine-stripped"};
    const std::string program = tmux_harness::copy_binary(c.binary, dir.path(), c.name);
    ASSERT_EQ(run_in(dir.path(), c.strip + " " + c.name), 0);
    ASSERT_LT(std::filesystem::file_size(program), std::filesystem::file_size(c.binary));
    file_bytes::write_all(in(dir, "doc.txt"), document);
    ASSERT_EQ(run_in(dir.path(), c.run + " --import doc.txt"), 0);
    ASSERT_EQ(run_in(dir.path(), c.run + " --export out.txt"), 0);
    EXPECT_EQ(file_bytes::read_all(in(dir, "out.txt")), document);
    // The next update finds the record at its first try: the found position was stored.
    const std::string stored = file_bytes::read_all(program);
    const std::size_t record = record_position(stored);
    ASSERT_NE(record, std::string::npos);
    EXPECT_EQ(stored_offset(stored, record), static_cast<std::int32_t>(record) - 1);
  }
}

// In a folder that holds names differing only in case (a Linux folder under wine is one),
// the Windows build takes the exact spelling or none, as the Linux build does: with zx.exe
// and Zx.exe and no ZX.EXE the distribution copy counts as missing.
TEST_F(WineFiles, ZxxferTakesNoneOfSeveralSpellings) {
  const menu_fixture::Bytes menu =
      menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}});
  const menu_fixture::Bytes own = menu_fixture::make_distribution(90000, 45678);
  const menu_fixture::Bytes planted = menu_fixture::make_distribution(70000, 12345);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, menu_fixture::Bytes>> files;
    int exit_code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"two spellings, none exact", {{"zx.exe", own}, {"Zx.exe", planted}}, 7,
       "Fatal Error: Can not open: ZX.EXE\r\n"  // the Windows C library's text stream
       "zxxfer: ZX.EXE: several files differ from the name only in case\r\n"
       "ZX.EXE: not taken, it could be any of: Zx.exe, zx.exe\r\n"},
      {"the exact one among them", {{"ZX.EXE", own}, {"Zx.exe", planted}}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir{"wine-spellings"};
    menu_fixture::write_file(in(dir, "menu.exe"), menu);
    for (const auto& [name, bytes] : c.files) menu_fixture::write_file(in(dir, name), bytes);
    tmux_harness::copy_binary(WINDOWS_ZXXFER, dir.path(), "zxxfer.exe");
    EXPECT_EQ(run_in(dir.path(), wine_run::command("./zxxfer.exe", "menu") +
                                     " </dev/null >/dev/null 2>err.txt"),
              c.exit_code);
    EXPECT_EQ(file_bytes::read_all(in(dir, "err.txt")), c.err);
    EXPECT_EQ(menu_fixture::read_file(in(dir, "Zx.exe")), planted);
    if (c.exit_code == 0)
      EXPECT_EQ(menu_fixture::read_file(in(dir, "MENU.EXE")),
                menu_fixture::expected_fresh_copy(own, 45678, menu, 30000));
    else
      EXPECT_FALSE(std::filesystem::exists(in(dir, "MENU.EXE")));
  }
}

}  // namespace
