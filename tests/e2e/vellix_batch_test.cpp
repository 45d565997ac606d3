// vellix from a script: the real binary copied into a temporary directory and run with no
// terminal (standard input from /dev/null or a pipe, output to pipes). The batch export is
// held against F6's file and the batch import against F9 and Esc on a twin copy in a real
// terminal; every failure's exit code and message, and what each form leaves on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "e2e/vellix_screens.h"
#include "support/batch_run.h"
#include "support/file_bytes.h"
#include "support/tmux_harness.h"

namespace {

using file_bytes::read_all;
using file_bytes::write_all;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;

const std::string USAGE =
    "usage: vellix [--help | --version | --edit | --export [--utf8] [FILE] |\n";
const std::string TRY = "Try 'vellix --help' for more information.\n";

// A copy of the built program, named vellix, in a directory of its own.
struct Copy {
  TempDir dir{"vellix-batch"};
  std::string program = tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }

  batch_run::Result run(const std::vector<std::string>& args, batch_run::Options options = {}) const {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    options.workdir = dir.path();
    return batch_run::run(argv, options);
  }

  // The names in the directory, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The command bar's key in a real terminal, then Esc; answers the exit code.
  std::optional<int> interactive(const std::string& bar_key) const {
    Session s({.command = "./vellix", .workdir = dir.path()});
    if (!s.wait_for_text("Top Of File")) return std::nullopt;
    s.send_keys({"F1"});
    if (!s.wait_for_text("F6:Dump Text")) return std::nullopt;
    s.send_keys({bar_key});
    const bool paged = s.wait_until([](const Screen& screen) {
      return screen.row_text(25).find(" Of File:") != std::string::npos;
    });
    if (!paged) return std::nullopt;
    s.send_keys({"Escape"});
    return s.wait_exit();
  }
};

// The program's own version, the release's and the licence, as GNU programs give them.
const std::string VERSION_BEGINS = "vellix (vellix-zxxfer " RELEASE_VERSION ") 1.20\n"
    "Copyright (C) 2026 The vellix and zxxfer developers.\n"
    "License: MIT <https://opensource.org/licenses/MIT>.\n";

// The options that only answer: standard output or the usage line, and nothing on disk.
TEST(VellixBatch, OptionsAnswerWithoutTouchingAFile) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_begins;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, USAGE, ""},
      {{"-h"}, 0, USAGE, ""},
      {{"--version"}, 0, VERSION_BEGINS, ""},
      {{"-V"}, 0, VERSION_BEGINS, ""},
      {{"--vers"}, 0, VERSION_BEGINS, ""},
      // --help answers where it comes, before a later mistake.
      {{"--help", "--bogus"}, 0, USAGE, ""},
      {{"--bogus"}, 2, "", "vellix: unrecognized option '--bogus'\n" + TRY},
      {{"--e"}, 2, "", "vellix: option '--e' is ambiguous\n" + TRY},
      {{"-x"}, 2, "", "vellix: invalid option -- 'x'\n" + TRY},
      {{"--help=yes"}, 2, "", "vellix: option '--help' doesn't allow an argument\n" + TRY},
      {{"-"}, 2, "", "vellix: extra operand '-'\n" + TRY},
      {{"--version", "x"}, 0, VERSION_BEGINS, ""},
      {{"--export", "a.txt", "b.txt"}, 2, "", "vellix: extra operand 'b.txt'\n" + TRY},
      {{"--export=a.txt", "b.txt"}, 2, "", "vellix: extra operand 'b.txt'\n" + TRY},
      {{"--import", "--x"}, 2, "", "vellix: unrecognized option '--x'\n" + TRY},
      {{"--edit", "a.txt"}, 2, "", "vellix: extra operand 'a.txt'\n" + TRY},
      {{"--utf8"}, 2, "", "vellix: --utf8 goes with --export or --import\n" + TRY},
      {{"--"}, 2, "", "vellix: no option: --edit, --export or --import\n" + TRY},
      {{"--export", "--import"}, 2, "", "vellix: only one of --edit, --export and --import\n" + TRY},
      {{"--export", ""}, 2, "", "vellix: FILE must not be empty\n" + TRY},
      {{"--export", std::string(80, 'n')}, 2, "", "vellix: FILE: names are at most 79 characters\n"},
  };
  Copy copy;
  const std::string program = read_all(copy.program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const batch_run::Result r = copy.run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (c.out_begins.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_TRUE(r.out.starts_with(c.out_begins)) << r.out;
    }
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(copy.listing(), std::vector<std::string>{"vellix"});
    EXPECT_EQ(read_all(copy.program), program);
  }
}

// The forms a shell user types: FILE after = or as an operand, options in any order, --
// before a name that begins with a dash; each writes the form asked for to the file named.
TEST(VellixBatch, OptionFormsAsGnuToolsReadThem) {
  Copy reference;
  const std::string cp437 = reference.run({"--export", "-"}).out;
  const std::string utf8 = reference.run({"--export", "--utf8", "-"}).out;
  ASSERT_FALSE(cp437.empty());
  ASSERT_NE(cp437, utf8);
  struct Case {
    std::vector<std::string> args;
    std::string file;
    const std::string& bytes;
  };
  const std::vector<Case> cases = {
      {{"--export=a.txt"}, "a.txt", cp437},
      {{"--export", "a.txt", "--utf8"}, "a.txt", utf8},
      {{"--utf8", "--export=a.txt"}, "a.txt", utf8},
      {{"a.txt", "--export"}, "a.txt", cp437},
      {{"--exp", "a.txt"}, "a.txt", cp437},
      {{"--export", "--", "-x.txt"}, "-x.txt", cp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    Copy copy;
    const batch_run::Result r = copy.run(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(read_all(copy.file(c.file)), c.bytes);
  }
  // An import given its FILE after =, the form before it.
  Copy copy;
  write_all(copy.file("in.txt"), "Title \xE2\x96\x92\n");
  const batch_run::Result r = copy.run({"--utf8", "--import=in.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(copy.run({"--export", "-"}).out.starts_with("Title \xB1\r\n"));
}

// The export to the file F6 uses (with F6's backup), to a named file and to standard
// output: each holds F6's bytes.
TEST(VellixBatch, ExportWritesWhatF6Writes) {
  Copy interactive;
  ASSERT_EQ(interactive.interactive("F6"), 0);
  const std::string f6 = read_all(interactive.file("vellix.TXT"));
  ASSERT_FALSE(f6.empty());

  Copy batch;
  batch_run::Result r = batch.run({"--export"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(read_all(batch.file("vellix.TXT")), f6);

  // A second export keeps the first as the backup, as F6 does.
  write_all(batch.file("vellix.TXT"), "edited\r\n");
  r = batch.run({"--export"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_all(batch.file("vellix.BAK")), "edited\r\n");
  EXPECT_EQ(read_all(batch.file("vellix.TXT")), f6);

  r = batch.run({"--export", "-"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, f6);

  // A named file is only written: no backup of it, and F6's files stay as they are.
  write_all(batch.file("notes.txt"), "old notes\r\n");
  r = batch.run({"--export", "notes.txt"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_all(batch.file("notes.txt")), f6);
  EXPECT_EQ(batch.listing(),
            (std::vector<std::string>{"notes.txt", "vellix", "vellix.BAK", "vellix.TXT"}));
  EXPECT_EQ(read_all(batch.file("vellix.BAK")), "edited\r\n");
}

// The import from the file F9 reads, from a named file and from a pipe stores the record
// that F9 and Esc store on a twin copy, and the next export shows the new document.
TEST(VellixBatch, ImportStoresWhatF9AndEscStore) {
  // Lines cut at 79, a lone line feed inside a line, code page 437 bytes, and a Ctrl-Z
  // after which nothing counts.
  std::string text = "Batch title \xAE\xAF\r\n" + std::string(100, 'w') + "\r\nlf\ninside\r\n";
  for (int i = 3; i < 30; ++i) text += "line " + std::to_string(i) + " \xB0\xB1\xB2\r\n";
  text += "\x1A" "ignored\r\n";

  Copy twin;
  write_all(twin.file("vellix.TXT"), text);
  ASSERT_EQ(twin.interactive("F9"), 0);
  const std::string stored = read_all(twin.program);
  ASSERT_NE(stored, read_all(program_paths::vellix()));

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string file;  // where the text is laid, "" for the pipe
  };
  const std::vector<Case> cases = {
      {"the file F9 reads", {"--import"}, "vellix.TXT"},
      {"a named file", {"--import", "Notes.Txt"}, "notes.txt"},
      {"standard input", {"--import", "-"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Copy batch;
    batch_run::Options options;
    if (c.file.empty()) {
      options.pipe_input = true;
      options.input = text;
    } else {
      write_all(batch.file(c.file), text);
    }
    const batch_run::Result r = batch.run(c.args, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(read_all(batch.program) == stored);
    // No private copy is left behind.
    EXPECT_EQ(batch.listing().size(), c.file.empty() ? 1u : 2u);

    const batch_run::Result shown = batch.run({"--export", "-"});
    EXPECT_EQ(shown.exit_code, 0);
    const std::string first_lines = "Batch title \xAE\xAF\r\n" + std::string(79, 'w') + "\r\nlf\ninside\r\n";
    EXPECT_TRUE(shown.out.starts_with(first_lines));
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\r'), 47);  // lines 0 to 46
  }
}

// Every failure: its exit code, its message on standard error, and what it leaves.
TEST(VellixBatch, FailuresReportTheirCodeAndMessage) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // laid before the run
    std::string read_only;                                   // a file made read-only, if any
    std::vector<std::string> args;
    int exit_code;
    std::string err;
    bool program_changes;
  };
  std::string long_text;
  for (int i = 0; i < 278; ++i) long_text += "l" + std::to_string(i) + "\r\n";
  const std::vector<Case> cases = {
      {"import of a missing file", {}, "", {"--import", "missing.txt"}, 2,
       "File Not Found: missing.txt\nvellix: missing.txt: No such file or directory\n", false},
      {"import without the file F9 reads", {}, "", {"--import"}, 2,
       "File Not Found: vellix.TXT\nvellix: vellix.TXT: No such file or directory\n", false},
      {"import of a directory", {}, "", {"--import", "."}, 2, "File Not Found: .\nvellix: .: Is a directory\n", false},
      {"import of 278 lines", {{"vellix.TXT", long_text}}, "", {"--import"}, 0,
       "Warning: Text may be lost!\n", true},
      {"import into a read-only program file", {{"vellix.TXT", "t\r\n"}}, "vellix",
       {"--import"}, 5, "Runtime error 005 at 0E40:0010.\nvellix: {dir}/vellix: Permission denied\n", false},
      {"export into a missing directory", {}, "", {"--export", "nodir/x.txt"}, 7,
       "Error: Unable to open: nodir/x.txt\nvellix: nodir/x.txt: No such file or directory\n", false},
      {"export over a read-only export file", {{"vellix.TXT", "kept\r\n"}}, "vellix.TXT",
       {"--export"}, 7, "Error: Unable to open: vellix.TXT\nvellix: vellix.TXT: File exists\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Copy copy;
    for (const auto& [name, bytes] : c.files) write_all(copy.file(name), bytes);
    if (!c.read_only.empty()) ::chmod(copy.file(c.read_only).c_str(), 0555);
    const std::string program = read_all(copy.program);
    const std::vector<std::string> before = copy.listing();

    const batch_run::Result r = copy.run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    std::string err = c.err;
    if (const std::size_t at = err.find("{dir}"); at != std::string::npos)
      err.replace(at, 5, copy.dir.path());
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_all(copy.program) != program, c.program_changes);
    EXPECT_EQ(copy.listing(), before);
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(read_all(copy.file(name)), bytes) << name;
    ::chmod(copy.program.c_str(), 0755);
  }
}

}  // namespace
