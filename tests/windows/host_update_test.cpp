// The update of the running program's own file on Windows, played by copies of this test
// program started as children (update_child.h): the copy writes into its own file while
// it runs, and its name then holds the new program, whole; the old one, which cannot be
// removed while it runs, lies aside until the next start removes it. A child killed in the
// middle leaves the program as it was, and its copy goes at the next start.
#include <gtest/gtest.h>

#include "update_child.h"
#include "windows_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using windows_test::names_in;
using windows_test::read_file;

class HostUpdateTest : public windows_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    program_ = dir() / L"prog\u00e9.exe";  // a letter outside ASCII on the way, too
    fs::copy_file(self, program_);
    original_ = read_file(program_);
  }

  // Runs the program copy in the given child mode, started by its name or another
  // spelling of it, and answers its exit code.
  DWORD run_child(const char* mode, const fs::path& started_as = {}) {
    const fs::path program = started_as.empty() ? program_ : started_as;
    const std::string arguments = std::string(update_child::FLAG) + " " + mode;
    std::wstring command = L"\"" + program.wstring() + L"\" " +
                           std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir().c_str(), &startup, &process)) {
      ADD_FAILURE() << "CreateProcessW: " << GetLastError();
      return 0xFFFF;
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0xFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
  }

  std::vector<std::wstring> leftovers() const {
    std::vector<std::wstring> names = names_in(dir());
    std::erase(names, program_.filename().wstring());
    return names;
  }

  fs::path program_;
  std::string original_;
};

TEST_F(HostUpdateTest, TheRunningProgramIsReplacedAndItsOldFileRemovedAtTheNextStart) {
  // Started by another case: the new program keeps the name as it was spelt.
  ASSERT_EQ(run_child(update_child::UPDATE, dir() / L"PROG\u00e9.EXE"), update_child::DONE);

  std::string expected = original_;
  expected.replace(update_child::OFFSET, update_child::TEXT.size(), update_child::TEXT);
  EXPECT_EQ(read_file(program_), expected);
  EXPECT_TRUE(std::ranges::count(names_in(dir()), program_.filename().wstring()) == 1);
  // The copy was hidden while it was made; the program it became is not.
  EXPECT_EQ(GetFileAttributesW(program_.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // The old program lay aside, hidden, and removing it failed while it ran; it is whole.
  const std::vector<std::wstring> aside = leftovers();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].rfind(L".prog\u00e9.exe.update-", 0), 0u) << aside[0];
  EXPECT_EQ(read_file(dir() / aside[0]), original_);
  EXPECT_NE(GetFileAttributesW((dir() / aside[0]).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

  // The new program runs, and its start removes the old one.
  EXPECT_EQ(run_child(update_child::START), update_child::DONE);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(HostUpdateTest, AKillBeforeTheCloseLeavesTheProgramAsItWas) {
  EXPECT_EQ(run_child(update_child::WRITE_AND_DIE), update_child::KILLED);
  EXPECT_EQ(read_file(program_), original_);
  EXPECT_EQ(leftovers().size(), 1u);  // the copy, whole or not: never installed

  EXPECT_EQ(run_child(update_child::START), update_child::DONE);
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(read_file(program_), original_);
}

// The leftovers beside a program file are matched as Windows matches names, ignoring case
// (a program started as progé.exe whose file is PROGÉ.EXE left ".PROGÉ.EXE.update-..."
// names), and by the exact names that copies and aside files are made with only.
TEST_F(HostUpdateTest, LeftoversAreMatchedIgnoringCaseAndByTheirExactNames) {
  const std::wstring pid = std::to_wstring(GetCurrentProcessId());
  struct Case {
    std::wstring name;
    bool removed;
  } const cases[] = {
      {L".PROG\u00c9.EXE.update-" + pid + L"-old-0", true},
      {L".prog\u00e9.exe.UPDATE-" + pid + L"-OLD-4", true},
      {L".prog\u00e9.exe.update-" + pid + L"-0123456789ab", true},
      {L".prog\u00e9.exe.update-12-mydata.txt", false},
      {L".prog\u00e9.exe.update-99999999999-x", false},
      {L".prog\u00e9.exe.update-" + pid + L"-old-", false},
  };
  for (const Case& c : cases) windows_test::write_file(dir() / c.name, "x");
  const std::u8string program = program_.u8string();
  dos::remove_stale_program_copies(std::string(program.begin(), program.end()));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fs::exists(dir() / cases[i].name), !cases[i].removed) << "case " << i;
}

}  // namespace
