// Every file call of the update and of the export failing in turn, as a full disk, an I/O
// error and a short transfer: each time every file is the old or the new one whole (the
// export's new file may stop part way, after the old one went safely to the backup), and a
// run that ends as a success has done all of its work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/seams.h"
#include "support/fault_kinds.h"
#include "support/exchange_fixture.h"

namespace {

using namespace exchange_test;
namespace fs = std::filesystem;
using test_seams::Fault;

constexpr std::size_t RECORD_AT = 9248;

using fault_sweep::FAULTS;
using fault_sweep::FaultKind;

// The update's copy without a name until the rename (where the host has unnamed files),
// and one named from the start.
#ifdef _WIN32
constexpr bool COPY_NAMINGS[] = {false};
#else
constexpr bool COPY_NAMINGS[] = {true, false};
#endif

class FaultSweep : public ExchangeFixture {
 protected:
  void TearDown() override {
    test_seams::clear_failing_call();
    test_seams::set_unnamed_copies(true);
    ExchangeFixture::TearDown();
  }

  std::filesystem::path program() const { return path("vellix"); }

  // The names in the test's directory.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      all.push_back(entry.path().filename().string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }

  // Runs op with the call numbered failing_call meeting the fault (0: none); answers the
  // run's end as the fixture's runs do, and the calls it made.
  std::pair<std::optional<int>, fault_sweep::CountedCalls> run_failing(
      std::uint64_t failing_call, Fault fault,
      const std::function<std::optional<int>()>& op) {
    start_console(Keys(8, keys::ENTER));
    test_seams::set_failing_call(failing_call, fault);
    const std::optional<int> ended = op();
    const fault_sweep::CountedCalls calls = fault_sweep::CountedCalls::now();
    test_seams::clear_failing_call();
    return {ended, calls};
  }
};

// A program file of filler, the record and a tail.
Bytes program_file() {
  Bytes file(RECORD_AT, 0x00);
  DocumentRecord rec;
  std::memset(&rec, 'F', sizeof rec);
  rec.key_tag = shipped_key_tag();
  for (int i = 0; i < RECORD_LINES; ++i) rec.lines[i].len = 3;
  rec.position_before_record = RECORD_AT - 1;
  rec.last_line = 23;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&rec);
  file.insert(file.end(), raw, raw + RECORD_SIZE);
  file.resize(file.size() + 4000, 0x11);
  return file;
}

TEST_F(FaultSweep, UpdateLeavesTheOldOrTheNewProgramFile) {
  const Bytes old_file = program_file();
  numbered_document(46);
  document.position_before_record = RECORD_AT - 1;
  const auto fresh_program = [&] {
    write_bytes(program(), old_file);
    fs::permissions(program(), static_cast<fs::perms>(0755));
    test_seams::set_own_path(program().string());
  };
  fresh_program();
  // The mode it had (on Windows, whose files have none, what the read-only attribute gives).
  const fs::perms mode = fs::status(program()).permissions();
  for (const bool unnamed : COPY_NAMINGS) {
    test_seams::set_unnamed_copies(unnamed);
    fresh_program();
    const auto [clean_end, calls] = run_failing(0, Fault::io_error, [&] { return run_store(); });
    ASSERT_EQ(clean_end, std::nullopt);
    const Bytes new_file = read_bytes(program());
    ASSERT_FALSE(new_file == old_file);
    ASSERT_GT(calls.all, 5u);
    ASSERT_FALSE(calls.transfers.empty());
    for (const FaultKind& kind : FAULTS) {
      for (const std::uint64_t call : fault_sweep::calls_for(kind, calls)) {
        SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + " copy, " + kind.name +
                     " at call " + std::to_string(call));
        fresh_program();
        const std::optional<int> ended =
            run_failing(call, kind.fault, [&] { return run_store(); }).first;
        // The old file put aside on Windows goes with the last handle on it, the one held
        // as the running program's until a real run ends.
        test_seams::set_own_path(program().string());
        const Bytes after = read_bytes(program());
        const bool is_new = after == new_file;
        EXPECT_TRUE(is_new || after == old_file);
        EXPECT_EQ(ended == std::nullopt, is_new) << "ended with " << ended.value_or(0);
        EXPECT_EQ(names(), std::vector<std::string>{"vellix"}) << "no copy is left";
        EXPECT_EQ(fs::status(program()).permissions(), mode);
      }
    }
  }
}

TEST_F(FaultSweep, ExportKeepsThePreviousExportWhole) {
  const std::string older = "older export\r\n";
  const std::string previous = "previous export\r\n";
  numbered_document(46);
  const auto fresh_files = [&] {
    for (const std::string& name : names()) fs::remove(path(name));
    write_bytes(path("vellix.TXT"), previous);
    write_bytes(path("vellix.BAK"), older);
  };
  fresh_files();
  const auto [clean_end, calls] = run_failing(0, Fault::io_error, [&] { return run_export(); });
  ASSERT_EQ(clean_end, std::nullopt);
  const std::string exported = read_text(path("vellix.TXT"));
  ASSERT_EQ(read_text(path("vellix.BAK")), previous);
  ASSERT_GT(calls.all, 5u);
  ASSERT_FALSE(calls.transfers.empty());
  for (const FaultKind& kind : FAULTS) {
    for (const std::uint64_t call : fault_sweep::calls_for(kind, calls)) {
      SCOPED_TRACE(std::string(kind.name) + " at call " + std::to_string(call));
      fresh_files();
      answered_key_.reset();
      const std::optional<int> ended =
          run_failing(call, kind.fault, [&] { return run_export(); }).first;
      const bool succeeded = ended == std::nullopt && !answered_key_;
      const bool has_text = fs::exists(path("vellix.TXT"));
      const bool has_backup = fs::exists(path("vellix.BAK"));
      const std::string text = has_text ? read_text(path("vellix.TXT")) : "";
      const std::string backup = has_backup ? read_text(path("vellix.BAK")) : "";
      if (succeeded) {
        EXPECT_EQ(text, exported);
        EXPECT_EQ(backup, previous);
        continue;
      }
      // The previous export is whole under one of the names; a new text stopped part way
      // is the start of the export.
      EXPECT_TRUE(text == previous || backup == previous);
      EXPECT_TRUE(!has_backup || backup == previous || backup == older);
      EXPECT_TRUE(!has_text || text == previous || exported.starts_with(text)) << text;
    }
  }
}

}  // namespace
