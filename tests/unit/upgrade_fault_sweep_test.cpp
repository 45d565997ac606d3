// Every file call of the upgrade failing in turn, as a full disk, an I/O error and a short
// transfer: each time the old menu is whole (as the menu or as the backup), the distribution
// copy untouched, and a run that ends as a success has left the fresh copy whole with its
// block and its date.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/pc/program.h"
#include "platform/testing/seams.h"
#include "support/fault_kinds.h"
#include "support/menu_fixture.h"
#include "support/upgrade_run.h"
#include "upgrade/driver.h"

namespace {

using namespace upgrade_test;
namespace fs = std::filesystem;
using menu_fixture::Bytes;
using test_seams::Fault;

constexpr std::int64_t FIRST = menu_fixture::FIRST_BLOCK_POSITION;
const Bytes OLD_MENU = menu_fixture::make_file(40000, {{FIRST + 100, menu_fixture::make_block({})}});
const Bytes DISTRIBUTION = menu_fixture::make_distribution(50000, 30000);
const Bytes FRESH =
    menu_fixture::expected_fresh_copy(DISTRIBUTION, 30000, OLD_MENU, FIRST + 100);
constexpr std::int64_t DISTRIBUTION_TIME_S = 567'993'600;  // 1988

using fault_sweep::FAULTS;
using fault_sweep::FaultKind;

std::int64_t mtime_of(const char* path) {
  std::error_code ec;
  const fs::file_time_type when = fs::last_write_time(path, ec);
  if (ec) return -1;
  const auto since_epoch = std::chrono::file_clock::to_sys(when).time_since_epoch();
  return std::chrono::floor<std::chrono::seconds>(since_epoch).count();
}

class UpgradeFaultSweep : public UpgradeRun {
 protected:
  void TearDown() override {
    test_seams::clear_failing_call();
    UpgradeRun::TearDown();
  }

  static void fresh_files() {
    for (const char* name : {"MENU.EXE", "MENU.BAK", "ZX.EXE"}) fs::remove(name);
    menu_fixture::write_file("MENU.EXE", OLD_MENU);
    menu_fixture::write_file("ZX.EXE", DISTRIBUTION);
    const std::chrono::sys_seconds when{std::chrono::seconds(DISTRIBUTION_TIME_S)};
    fs::last_write_time("ZX.EXE", std::chrono::file_clock::from_sys(when));
  }

  // The upgrade of MENU as the terminal runs it after the prompt; a fatal box's wait for
  // Enter is answered.
  std::pair<RunResult, fault_sweep::CountedCalls> run_failing(std::uint64_t failing_call, Fault fault) {
    upgrade::UpgradeState state;
    test_seams::set_failing_call(failing_call, fault);
    const RunResult r = run(Keys(4, ENTER), [&] {
      upgrade::take_menu_name(state, "menu");
      if (!state.menu_found) platform::halt(7);  // as from a script
      upgrade::upgrade_menu(state);
      if (const int code = upgrade::exit_code_after_upgrade(state); code != 0) platform::halt(code);
    });
    const fault_sweep::CountedCalls calls = fault_sweep::CountedCalls::now();
    test_seams::clear_failing_call();
    return {r, calls};
  }
};

TEST_F(UpgradeFaultSweep, OldMenuStaysWholeAndSuccessMeansDone) {
  fresh_files();
  const auto [clean, calls] = run_failing(0, Fault::io_error);
  ASSERT_EQ(clean.exit_code, -1);
  ASSERT_EQ(menu_fixture::read_file("MENU.EXE"), FRESH);
  ASSERT_GT(calls.all, 10u);
  ASSERT_FALSE(calls.transfers.empty());
  for (const FaultKind& kind : FAULTS) {
    for (const std::uint64_t call : fault_sweep::calls_for(kind, calls)) {
      SCOPED_TRACE(std::string(kind.name) + " at call " + std::to_string(call));
      fresh_files();
      const RunResult r = run_failing(call, kind.fault).first;
      EXPECT_EQ(menu_fixture::read_file("ZX.EXE"), DISTRIBUTION);
      const bool has_menu = fs::exists("MENU.EXE");
      const bool has_backup = fs::exists("MENU.BAK");
      const Bytes menu = has_menu ? menu_fixture::read_file("MENU.EXE") : Bytes{};
      const Bytes backup = has_backup ? menu_fixture::read_file("MENU.BAK") : Bytes{};
      EXPECT_TRUE(!has_backup || backup == OLD_MENU) << "the backup is only ever the old menu";
      EXPECT_TRUE(menu == OLD_MENU || backup == OLD_MENU) << "the old menu is kept whole";
      if (r.exit_code == -1) {
        EXPECT_TRUE(menu == FRESH) << "a success leaves the fresh copy whole";
        EXPECT_EQ(mtime_of("MENU.EXE"), DISTRIBUTION_TIME_S) << "with its date";
      } else {
        EXPECT_GT(r.exit_code, 0);
      }
    }
  }
}

}  // namespace
