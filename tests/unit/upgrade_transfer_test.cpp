// The configuration transfer on real files: the old block read from the backup and written,
// stamped, over the fresh copy's block to the byte; the files without a usable block; the
// file that cannot be opened; and a write that the disk cuts short.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "support/menu_fixture.h"
#include "support/upgrade_run.h"
#include "upgrade/config_transfer.h"

namespace {

using namespace upgrade_test;
namespace fs = std::filesystem;
using menu_fixture::Bytes;
using menu_fixture::make_block;
using menu_fixture::make_file;

// Each test writes menu files, then hands a lambda to run(), which plays the given keys and
// returns the exit code and the screens. Inside it, the read fills the fixture's state from the
// old menu, and the write uses that state to change the fresh copy, so the read has to come first
// for a transfer to succeed. The tests then compare whole files, which also catches bytes changed
// outside the block. Failures are told apart by exit code and by the text left on the screen.
constexpr std::int64_t FIRST = menu_fixture::FIRST_BLOCK_POSITION;
constexpr std::size_t BLOCK = menu_fixture::BLOCK_BYTES;

class UpgradeTransfer : public UpgradeRun {
 protected:
  // The run's state: each transfer below starts from a fresh one.
  upgrade::UpgradeState state;
  // The call must stay qualified: this member hides the function of the same name, and a bare call
  // would not find it.
  void read_old_block(std::string_view file_name) { upgrade::read_old_block(state, file_name); }
  void write_old_block(std::string_view file_name) { upgrade::write_old_block(state, file_name); }
};

// Gives an empty string when no frame was captured, so the caller's search fails with a readable
// message instead of calling front() on an empty list.
std::string fatal_text(const RunResult& r) {
  return r.frames.empty() ? "" : rstrip(row_text(r.frames.front(), 12));
}

// The two texts differ in more than their first word, "Corrupted" here and "corrupted" below, and
// the search for them is case-sensitive.
const std::string OBTAIN_MESSAGE = "ObtainConfig: File Corrupted, Re-load from distribution disk!";
const std::string MODIFY_MESSAGE = "ModifyConfig: File corrupted, Re-load from distribution disk!";

// old_block and new_block are byte offsets into old_menu and distribution respectively. They are
// kept apart because the two files may hold their blocks at different places.
struct TransferCase {
  const char* name;
  Bytes old_menu;
  std::int64_t old_block;
  Bytes distribution;
  std::int64_t new_block;
};

TEST_F(UpgradeTransfer, OldBlockLandsStampedInTheFreshCopy) {
  const Bytes user_block = make_block({});  // V2.10, a banner longer than the new one
  const TransferCase cases[] = {
      {"both blocks at the first position", make_file(FIRST, {{FIRST, user_block}}), FIRST,
       menu_fixture::make_distribution(FIRST + 4000, FIRST), FIRST},
      {"blocks at different places, false starts before the old one",
       make_file(90000, {{FIRST + 10, menu_fixture::false_start()},
                         {FIRST + 11, make_block({.tag_length_byte = 32, .seed = 5})},
                         {60000, user_block}}),
       60000, menu_fixture::make_distribution(250000, 123456), 123456},
      {"an old block of the current version with a short banner",
       make_file(30000, {{20000, make_block({.tag = menu_fixture::TAG_V220,
                                             .banner = "Zentorix", .seed = 9})}}),
       20000, menu_fixture::make_distribution(40000, 30000), 30000},
      {"the fresh block ending at the last byte of the file",
       make_file(FIRST + 100, {{FIRST + 100, user_block}}), FIRST + 100,
       menu_fixture::make_distribution(FIRST + 500 + BLOCK, FIRST + 500), FIRST + 500},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    menu_fixture::write_file("MENU.BAK", c.old_menu);
    menu_fixture::write_file("MENU.EXE", c.distribution);
    // Without this reset, a read that set nothing could pass on what the previous case left in the
    // state.
    state = upgrade::UpgradeState{};
    const RunResult r = run({}, [this] {
      read_old_block("MENU.BAK");
      // Checked between the two calls, while the state holds only what the read put there.
      EXPECT_EQ(state.tag_head.str(), "Zentorix \xAE*\xAF V");
      write_old_block("MENU.EXE");
    });
    // -1 stands for a body that returned normally; a stopped program gives its own code, such as 7
    // in the tests below.
    EXPECT_EQ(r.exit_code, -1);
    // The write locates the block in its own file and leaves that position in the state. In the
    // second case the old block is at 60000, but 123456 must remain.
    EXPECT_EQ(state.block_position, c.new_block);
    EXPECT_EQ(menu_fixture::read_file("MENU.BAK"), c.old_menu);
    const Bytes fresh = menu_fixture::read_file("MENU.EXE");
    EXPECT_EQ(fresh, menu_fixture::expected_fresh_copy(c.distribution, c.new_block, c.old_menu,
                                                        c.old_block));
  }
}

// What the user had behind the new banner's end stays there, past the new length byte.
TEST_F(UpgradeTransfer, LongOldBannerKeepsItsTail) {
  const Bytes old_menu = make_file(FIRST, {{FIRST, make_block({})}});
  const Bytes distribution = menu_fixture::make_distribution(FIRST + BLOCK, FIRST);
  menu_fixture::write_file("MENU.BAK", old_menu);
  menu_fixture::write_file("MENU.EXE", distribution);
  run({}, [this] {
    read_old_block("MENU.BAK");
    write_old_block("MENU.EXE");
  });
  const Bytes fresh = menu_fixture::read_file("MENU.EXE");
  const std::size_t banner = FIRST + menu_fixture::BANNER_OFFSET;
  EXPECT_EQ(fresh[banner], 33);
  EXPECT_EQ(std::string(fresh.begin() + banner + 1, fresh.begin() + banner + 34),
            menu_fixture::BANNER_V220);
  // Character k of the banner is at banner + 1 + k, after the length byte. The new text takes
  // characters 0 to 32, so the old tail starts with character 33 at banner + 34, and the 43 bytes
  // up to banner + 77 are characters 33 to 75.
  EXPECT_EQ(std::string(fresh.begin() + banner + 34, fresh.begin() + banner + 77),
            menu_fixture::LONG_BANNER.substr(33, 43));
  EXPECT_EQ(std::string(fresh.begin() + FIRST, fresh.begin() + FIRST + 34),
            "\x21" + menu_fixture::TAG_V220);
}

// The cases sit on the edges of the search. A block at FIRST - 1 starts one byte before the first
// position looked at. The cut block starts at 30000 - BLOCK + 1 and lacks its last byte, so it
// ends exactly with the file.
TEST_F(UpgradeTransfer, FileWithoutAWholeBlockIsCorrupted) {
  const Bytes block = make_block({});
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"shorter than the first probe", make_file(FIRST + 1, {})},
      {"block one byte too early", make_file(40000, {{FIRST - 1, block}})},
      {"only a tag of length 32", make_file(40000, {{FIRST + 1, make_block({.tag_length_byte = 32})}})},
      {"block cut by the end of the file",
       make_file(30000, {{30000 - BLOCK + 1, Bytes(block.begin(), block.end() - 1)}})},
      {"false start close to the end", make_file(30000, {{29000, menu_fixture::false_start()}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu_fixture::write_file("MENU.BAK", c.file);
    menu_fixture::write_file("MENU.EXE", c.file);
    const RunResult obtain = run({ENTER}, [this] { read_old_block("MENU.BAK"); });
    EXPECT_EQ(obtain.exit_code, 7);
    EXPECT_NE(fatal_text(obtain).find(OBTAIN_MESSAGE), std::string::npos) << fatal_text(obtain);
    // This runs after a read that failed, so the write has to find the damage by its own search of
    // MENU.EXE. The Enter key answers the message before the program ends with 7.
    const RunResult modify = run({ENTER}, [this] { write_old_block("MENU.EXE"); });
    EXPECT_EQ(modify.exit_code, 7);
    EXPECT_NE(fatal_text(modify).find(MODIFY_MESSAGE), std::string::npos) << fatal_text(modify);
    EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), c.file);
    EXPECT_EQ(menu_fixture::read_file("MENU.BAK"), c.file);
  }
}

// The menu files are opened under the stopping check: a missing or read-only file stops
// the program with the run-time error line and the DOS error as exit code.
TEST_F(UpgradeTransfer, FileThatCannotBeOpenedStopsTheProgram) {
  menu_fixture::write_file("RO.EXE", make_file(FIRST, {{FIRST, make_block({})}}));
  fs::permissions("RO.EXE", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    const char* name;
    std::string file;
    int code;
  };
  // 2 is DOS's "file not found" and 5 its "access denied". The second case expects the read to
  // refuse a file that has read permission but no write permission.
  for (const Case& c : {Case{"missing", "NOSUCH.BAK", 2}, Case{"read-only", "RO.EXE", 5}}) {
    SCOPED_TRACE(c.name);
    const RunResult r = run({}, [&] { read_old_block(c.file); });
    EXPECT_EQ(r.exit_code, c.code);
    char line[40];
    // The code is padded to three digits, so 2 must appear as "Runtime error 002 at 0002:0210."
    std::snprintf(line, sizeof line, "Runtime error %03d at 0002:0210.", c.code);
    bool shown = false;
    // The row depends on where the cursor stood, so all 25 are searched, but the line must fill
    // its row alone.
    for (int row = 1; row <= 25; ++row)
      shown = shown || rstrip(row_text(r.final_screen, row)) == line;
    EXPECT_TRUE(shown) << line;
  }
}

// A disk that cuts the block's write short leaves the block partly written and says so.
TEST_F(UpgradeTransfer, ShortWriteOfTheBlockIsReported) {
  const Bytes old_menu = make_file(FIRST, {{FIRST, make_block({})}});
  const Bytes distribution = menu_fixture::make_distribution(FIRST + 9000, FIRST + 2000);
  menu_fixture::write_file("MENU.BAK", old_menu);
  menu_fixture::write_file("MENU.EXE", distribution);
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Writing past the size limit raises SIGXFSZ, which by default kills the process. Ignored, it
  // lets the write come back short or fail, as on a full disk.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  const RunResult r = run({ENTER}, [&] {
    read_old_block("MENU.BAK");
    struct rlimit small = old_limit;
    // The limit is an offset in the file, not a count of bytes written: the block starts at FIRST
    // + 2000, so just its first 100 bytes fit. Only the soft limit is lowered, because an
    // unprivileged process could not raise the hard one again.
    small.rlim_cur = FIRST + 2000 + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    write_old_block("MENU.EXE");
  });
  // Limit and handler belong to the whole process, so both are put back before anything else
  // writes a file.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_NE(fatal_text(r).find("Write Error: Re-load from distribution disk!"), std::string::npos)
      << fatal_text(r);
  const Bytes expected_whole =
      menu_fixture::expected_fresh_copy(distribution, FIRST + 2000, old_menu, FIRST);
  Bytes expected_part = distribution;
  // The expected file is the distribution with the first 100 bytes of the finished block laid over
  // it; the rest of the block keeps the distribution's bytes.
  std::copy_n(expected_whole.begin() + FIRST + 2000, 100, expected_part.begin() + FIRST + 2000);
  EXPECT_EQ(menu_fixture::read_file("MENU.EXE"), expected_part);
}

}  // namespace
