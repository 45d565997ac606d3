// The update of the program's own file on the Windows host, in this process through the
// host's seams: every file call failing in turn leaves the old or the new program whole; a
// name taken in the gap before a create is never written; the aside name already taken is
// passed over; an update that meets another's moment waits for it and wins; times keep
// their fractions of a second; the running program is never opened for writing.
#include "windows_temp_dir.h"

#include <string>
#include <thread>
#include <vector>

#include "platform/dos/host_files.h"
#include "platform/pc/program.h"
#include "platform/testing/seams.h"
#include "support/fault_kinds.h"

namespace {

namespace fs = std::filesystem;
using test_seams::Fault;
using windows_test::names_in;
using windows_test::read_file;
using windows_test::write_file;

const std::string OLD_PROGRAM = std::string(4000, 'o') + "old document" + std::string(100, 'o');
constexpr std::int32_t DOCUMENT_AT = 4000;
const std::string NEW_DOCUMENT = "new document";

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class HostOwnUpdateTest : public windows_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    program_ = dir() / L"prog.exe";
    fresh_program();
  }
  void TearDown() override {
    test_seams::clear_failing_call();
    test_seams::set_before_create({});
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    test_seams::set_own_path(utf8_of(self));
    TempDirTest::TearDown();
  }

  void fresh_program() {
    write_file(program_, OLD_PROGRAM);
    test_seams::set_own_path(utf8_of(program_));
  }

  // The viewer's update: the own file opened, the document written, the file closed.
  // Answers the I/O result of the first step that failed, or 0.
  static int update() {
    dos::UntypedFile f;
    dos::assign_own_program_file(f);
    dos::reset(f, 1);
    if (const int error = dos::io_result(); error != 0) return error;
    dos::seek(f, DOCUMENT_AT);
    std::size_t moved = 0;
    dos::block_write(f, NEW_DOCUMENT.data(), NEW_DOCUMENT.size(), moved);
    if (const int error = dos::io_result(); error != 0) return error;
    if (moved != NEW_DOCUMENT.size()) return -1;  // the viewer's "Write Error"
    dos::close(f);
    return dos::io_result();
  }

  static std::string new_program() {
    std::string bytes = OLD_PROGRAM;
    bytes.replace(DOCUMENT_AT, NEW_DOCUMENT.size(), NEW_DOCUMENT);
    return bytes;
  }

  fs::path program_;
};

TEST_F(HostOwnUpdateTest, EveryFailingCallLeavesTheOldOrTheNewProgram) {
  test_seams::set_failing_call(0, Fault::io_error);
  ASSERT_EQ(update(), 0);
  const fault_sweep::CountedCalls calls = fault_sweep::CountedCalls::now();
  test_seams::clear_failing_call();
  ASSERT_EQ(read_file(program_), new_program());
  ASSERT_GT(calls.all, 5u);
  ASSERT_FALSE(calls.transfers.empty());
  for (const fault_sweep::FaultKind& kind : fault_sweep::FAULTS) {
    for (const std::uint64_t call : fault_sweep::calls_for(kind, calls)) {
      SCOPED_TRACE(std::string(kind.name) + " at call " + std::to_string(call));
      fresh_program();
      test_seams::set_failing_call(call, kind.fault);
      const int result = update();
      test_seams::clear_failing_call();
      // The old file, put aside, goes with the last handle on it: the one held as the
      // running program's, which a real run holds until its end.
      test_seams::set_own_path(utf8_of(program_));
      const std::string after = read_file(program_);
      EXPECT_TRUE(after == OLD_PROGRAM || after == new_program());
      EXPECT_EQ(result == 0, after == new_program()) << "result " << result;
      EXPECT_EQ(names_in(dir()), std::vector<std::wstring>{L"prog.exe"}) << "nothing left";
    }
  }
}

// Another program takes a name in the gap before its create: a new file's (the export's
// after its backup's rename), or the program's own between the two renames of the update.
// What holds the name is never written or replaced.
TEST_F(HostOwnUpdateTest, ANameTakenBeforeItsCreateIsNeverWritten) {
  test_seams::set_before_create([](const std::string& path) {
    if (fs::path(path).filename() == L"new.txt") write_file(path, "theirs");
  });
  dos::UntypedFile f;
  dos::assign(f, "new.txt");
  dos::rewrite_new(f, 1);
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
  EXPECT_EQ(read_file(dir() / L"new.txt"), "theirs");

  test_seams::set_before_create([&](const std::string& path) {
    if (fs::path(path) == program_) write_file(program_, "theirs");
  });
  EXPECT_NE(update(), 0);
  test_seams::set_before_create({});
  EXPECT_EQ(read_file(program_), "theirs");
  // The old program is still whole, aside.
  bool kept = false;
  for (const std::wstring& name : names_in(dir())) kept = kept || read_file(dir() / name) == OLD_PROGRAM;
  EXPECT_TRUE(kept);
}

TEST_F(HostOwnUpdateTest, AnAsideNameThatIsTakenIsPassedOver) {
  const fs::path taken = dir() / (L".prog.exe.update-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-old-0");
  write_file(taken, "someone's");
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(read_file(program_), new_program());
  EXPECT_EQ(read_file(taken), "someone's");
}

// Another viewer's new program stands in the name, held without sharing until that viewer
// closes it: when this update opens the program file, and when it moves it aside. The
// update waits for each moment and its program is the one that stays.
TEST_F(HostOwnUpdateTest, AnUpdateWaitsForAnotherUpdatesMomentAndWins) {
  HANDLE held = CreateFileW(program_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(300);
    CloseHandle(held);
  });
  dos::UntypedFile f;
  dos::assign_own_program_file(f);
  dos::reset(f, 1);
  release.join();
  ASSERT_EQ(dos::io_result(), 0);
  dos::seek(f, DOCUMENT_AT);
  std::size_t moved = 0;
  dos::block_write(f, NEW_DOCUMENT.data(), NEW_DOCUMENT.size(), moved);
  ASSERT_EQ(moved, NEW_DOCUMENT.size());
  // Held without delete sharing: the move aside waits.
  held = CreateFileW(program_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release_again([held] {
    Sleep(300);
    CloseHandle(held);
  });
  dos::close(f);
  release_again.join();
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_EQ(read_file(program_), new_program());
}

TEST_F(HostOwnUpdateTest, TimesKeepTheirFractionsOfASecond) {
  const host::Answer<host::Opened> opened = host::open_existing(utf8_of(program_), true);
  ASSERT_EQ(opened.error, 0);
  const timespec when{1'700'000'000, 123'456'700};
  EXPECT_EQ(host::set_modified(opened.value.fd, when), 0);
  const host::Answer<host::FileInfo> info = host::info_of(opened.value.fd);
  EXPECT_EQ(info.value.modified.tv_sec, when.tv_sec);
  EXPECT_EQ(info.value.modified.tv_nsec, when.tv_nsec);
  host::close_file(opened.value.fd);
}

// The file this process runs from is never opened for writing: the open says so, and the
// update goes through a copy.
TEST_F(HostOwnUpdateTest, TheRunningProgramIsNeverOpenedForWriting) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const host::Answer<host::Opened> opened = host::open_existing(utf8_of(self), true);
  EXPECT_EQ(opened.error, dos::ACCESS_DENIED);
  EXPECT_TRUE(opened.value.running_program);
  EXPECT_EQ(opened.value.fd, -1);
}

}  // namespace
