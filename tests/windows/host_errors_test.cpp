// Windows errors as the DOS codes the programs report: each case makes the error happen
// through the DOS files, so that the code is the one a user would see; the errors that no
// test here can bring about (a write-protected or unready drive, a full disk) are asked of
// the table itself.
#include <gtest/gtest.h>

#include <functional>

#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_files.h"
#include "windows_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using windows_test::write_file;

class HostErrorsTest : public windows_test::TempDirTest {};

int open_for_writing(const std::string& name) {
  dos::UntypedFile f;
  dos::assign(f, name);
  dos::reset(f, 1);
  const int result = dos::io_result();
  if (result == 0) dos::close(f);
  return result;
}

int create(const std::string& name) {
  dos::UntypedFile f;
  dos::assign(f, name);
  dos::rewrite(f, 1);
  const int result = dos::io_result();
  if (result == 0) dos::close(f);
  return result;
}

int rename_to(const std::string& from, const std::string& to) {
  dos::UntypedFile f;
  dos::assign(f, from);
  dos::rename(f, to);
  return dos::io_result();
}

int erase(const std::string& name) {
  dos::UntypedFile f;
  dos::assign(f, name);
  dos::erase(f);
  return dos::io_result();
}

// The first drive letter from Z: down that names no drive.
std::string missing_drive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Z'; letter > 'C'; --letter) {
    if ((drives & (1u << (letter - 'A'))) == 0) return std::string{letter, ':'};
  }
  return {};
}

TEST_F(HostErrorsTest, FailedOperationsGiveTheDosCodes) {
  write_file(dir() / "THERE.TXT", "t");
  write_file(dir() / "OTHER.TXT", "o");
  write_file(dir() / "LOCKED.TXT", "l");
  write_file(dir() / "RDONLY.TXT", "r");
  SetFileAttributesW((dir() / "RDONLY.TXT").c_str(), FILE_ATTRIBUTE_READONLY);
  fs::create_directories(dir() / "SUB");
  // Held by another open that shares nothing: Windows's sharing violation.
  const HANDLE held = CreateFileW((dir() / "LOCKED.TXT").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  struct Case {
    const char* what;
    std::function<int()> operation;
    int code;
  };
  const Case cases[] = {
      {"missing file", [] { return open_for_writing("NONE.TXT"); }, dos::FILE_NOT_FOUND},
      {"missing directory", [] { return open_for_writing("NODIR\\X.TXT"); }, dos::PATH_NOT_FOUND},
      {"create in a missing directory", [] { return create("NODIR\\X.TXT"); },
       dos::PATH_NOT_FOUND},
      {"a directory as a file", [] { return open_for_writing("SUB"); }, dos::ACCESS_DENIED},
      {"a device as a file", [] { return open_for_writing("NUL"); }, dos::ACCESS_DENIED},
      {"read-only file for writing", [] { return open_for_writing("RDONLY.TXT"); },
       dos::ACCESS_DENIED},
      {"create over a read-only file", [] { return create("RDONLY.TXT"); }, dos::ACCESS_DENIED},
      {"erase a read-only file", [] { return erase("RDONLY.TXT"); }, dos::ACCESS_DENIED},
      {"file held by another program", [] { return open_for_writing("LOCKED.TXT"); },
       dos::ACCESS_DENIED},
      {"erase a held file", [] { return erase("LOCKED.TXT"); }, dos::ACCESS_DENIED},
      {"rename onto an existing name", [] { return rename_to("THERE.TXT", "other.txt"); },
       dos::ACCESS_DENIED},
      {"rename of a missing file", [] { return rename_to("NONE.TXT", "NEW.TXT"); },
       dos::FILE_NOT_FOUND},
      {"a drive that does not exist", [] { return open_for_writing(missing_drive() + "\\X"); },
       dos::INVALID_DRIVE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.operation(), c.code) << c.what;
  CloseHandle(held);
  // Nothing of it touched a file.
  EXPECT_EQ(windows_test::read_file(dir() / "THERE.TXT"), "t");
  EXPECT_EQ(windows_test::read_file(dir() / "OTHER.TXT"), "o");
}

TEST(HostErrorTable, ErrorsOfDisksThatCannotBeMadeHere) {
  struct Case {
    DWORD windows_error;
    int dos_code;
  };
  const Case cases[] = {
      {ERROR_WRITE_PROTECT, dos::WRITE_PROTECTED},  {ERROR_NOT_READY, dos::DRIVE_NOT_READY},
      {ERROR_DISK_FULL, dos::DISK_WRITE_ERROR},     {ERROR_HANDLE_DISK_FULL, dos::DISK_WRITE_ERROR},
      // A pipe whose reader is gone, as on Linux (EPIPE).
      {ERROR_NO_DATA, dos::DISK_WRITE_ERROR},       {ERROR_BROKEN_PIPE, dos::DISK_WRITE_ERROR},
      {ERROR_PIPE_NOT_CONNECTED, dos::DISK_WRITE_ERROR},
      {ERROR_NOT_SAME_DEVICE, dos::NOT_SAME_DEVICE}, {ERROR_CRC, dos::GENERAL_FAILURE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::dos_error(static_cast<int>(c.windows_error), {}), c.dos_code)
        << c.windows_error;
  }
}

}  // namespace
