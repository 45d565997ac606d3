// zxxfer and the files beside the menu, in a real terminal: a file whose name differs from
// the menu's only in case (a separate file, or a hard link of another one) keeps its bytes
// through a whole upgrade; and the reason of a fatal end stays readable on the shell's
// screen when type-ahead dismissed the box before anyone saw it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/zxxfer_e2e.h"

namespace {

using namespace zxxfer_e2e;

const Bytes OLD_MENU =
    menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}});
const Bytes DISTRIBUTION = menu_fixture::make_distribution(90000, 45678);
const Bytes OTHER = Bytes(5000, 'o');

struct Spelling {
  std::string label;
  bool hard_link;  // mymenu.exe is a hard link of other.dat
};
void PrintTo(const Spelling& c, std::ostream* os) { *os << c.label; }

class ZxxferOtherSpelling : public ::testing::TestWithParam<Spelling> {};

// MYMENU.EXE is upgraded to MYMENU.BAK and a fresh MYMENU.EXE; mymenu.exe (and what it is a
// link of) keeps its bytes.
TEST_P(ZxxferOtherSpelling, KeepsTheOtherFile) {
  const Spelling& c = GetParam();
  Workspace w;
  std::vector<FileSpec> files = {{"MYMENU.EXE", OLD_MENU}, {"ZX.EXE", DISTRIBUTION, true}};
  files.push_back({c.hard_link ? "other.dat" : "mymenu.exe", OTHER});
  w.lay_out(files);
  if (c.hard_link) {
    ASSERT_EQ(::link(w.file("other.dat").c_str(), w.file("mymenu.exe").c_str()), 0);
  }

  tmux_harness::Session s({.command = w.binary, .workdir = w.dir.path()});
  ASSERT_TRUE(reach_prompt(s));
  type_line(s, "mymenu");
  ASSERT_TRUE(s.wait_for_text("* Completed, Press ENTER to continue.")) << s.capture().text();
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 0);

  std::vector<FileSpec> after = {
      {"MYMENU.BAK", OLD_MENU},
      {"MYMENU.EXE", menu_fixture::expected_fresh_copy(DISTRIBUTION, 45678, OLD_MENU, 30000), true},
      {"ZX.EXE", DISTRIBUTION, true},
      {"mymenu.exe", OTHER}};
  if (c.hard_link) after.push_back({"other.dat", OTHER});
  w.expect_files(after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZxxferOtherSpelling,
                         ::testing::Values(Spelling{"SeparateFile", false},
                                           Spelling{"HardLinkOfAnotherFile", true}),
                         [](const auto& param_info) { return param_info.param.label; });

// The name and two Enters typed ahead: the second Enter ends the fatal box's wait before
// it is drawn, and the shell's screen still says why the run ended with 7, and which file
// stood in the way.
TEST(ZxxferFatalReason, StaysReadableAfterTypeAhead) {
  Workspace w;
  w.lay_out({{"MENU.EXE", OLD_MENU}, {"MENU.BAK", Bytes(10, 'b')}, {"ZX.EXE", DISTRIBUTION, true}});
  tmux_harness::Session s({.command = w.binary + "; echo AFTER $?; read x", .workdir = w.dir.path()});
  ASSERT_TRUE(reach_prompt(s));
  s.send_text("menu");
  s.send_keys({"Enter", "Enter"});
  ASSERT_TRUE(s.wait_for_text("AFTER 7")) << s.capture().text();
  EXPECT_TRUE(s.capture().contains(FATAL_MARK + "Error Renaming Menu: MENU")) << s.capture().text();
  EXPECT_TRUE(s.capture().contains("zxxfer: MENU.BAK: File exists")) << s.capture().text();
  s.send_keys({"Enter"});
  EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
