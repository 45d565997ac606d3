// vellix under program names with letters outside ASCII, in a UTF-8 locale: the command bar
// shows the export file's name in the program's own letters (a "?" for a letter that code
// page 437 lacks), cut to eight whole letters, and the export and its backup get the same
// names on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "support/file_bytes.h"
#include "support/tmux_harness.h"

namespace {

using tmux_harness::Screen;
using tmux_harness::Session;

struct NameCase {
  const char* program;  // the program file's name on disk (UTF-8)
  const char* stem;     // the export's name without its extension, on disk
  const char* shown = nullptr;  // the stem in the command bar, where it is not stem
};

TEST(VellixNames, ExportNamedInTheProgramsOwnLetters) {
  const NameCase cases[] = {
      {"nötes", "nötes"},
      // Eight letters, the last of two bytes in UTF-8: the cut keeps it whole.
      {"abcdefgé", "abcdefgé"},
      {"ééééééééé", "éééééééé"},
      {"éé", "éé"},
      // Letters that code page 437 lacks keep their bytes on disk and show as "?".
      {"日本", "日本", "??"},
      {"日本語", "日本語", "???"},
      {"日本語日本語日本語", "日本語日本語日本", "????????"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.program);
    tmux_harness::TempDir dir("vellix-names");
    tmux_harness::copy_binary(program_paths::vellix(), dir.path(), c.program);
    Session s({.command = std::string("./") + c.program,
               .workdir = dir.path(),
               .env = {{"LC_ALL", "C.UTF-8"}}});
    ASSERT_TRUE(s.wait_for_text("Top Of File")) << s.capture().text();
    const std::string txt = std::string(c.stem) + ".TXT";
    const std::string bak = std::string(c.stem) + ".BAK";
    // Two exports: the second turns the first into the backup.
    for (int round = 0; round < 2; ++round) {
      s.send_keys({"F1"});
      ASSERT_TRUE(s.wait_for_text("F6:Dump Text")) << s.capture().text();
      const std::string shown = std::string(c.shown ? c.shown : c.stem) + ".TXT";
      EXPECT_EQ(s.capture().row_text(25).rfind(" " + shown + ": F6:Dump Text", 0), 0u)
          << s.capture().row_text(25);
      s.send_keys({"F6"});
      ASSERT_TRUE(s.wait_until([](const Screen& scr) {
        return scr.row_text(25).find(" Of File:") != std::string::npos;
      })) << s.capture().text();
    }
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(file_bytes::names_beside(dir.path(), c.program), (std::vector<std::string>{bak, txt}));
    EXPECT_FALSE(file_bytes::read_all(dir.path() + "/" + txt).empty());
  }
}

}  // namespace
