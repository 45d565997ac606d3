// Untyped DOS files on the host: which files open, the codes of those that do not, the I/O
// result's rules, block counts, seek, erase and rename, date and time,
// common::can_open_read_write and the stopping I/O check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/testing/seams.h"
#include "common/fileof.h"
#include "platform/pc/console.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_files_internal.h"
#include "platform/dos/host_files.h"
#include "platform/pc/headless_presenter.h"
#include "platform/pc/program.h"
#include "support/dos_temp_dir.h"

namespace {

using dos_test::read_file;
using dos_test::write_file;
namespace fs = std::filesystem;

class DosFilesTest : public dos_test::TempDirTest {
 protected:
  // Opens name with reset (or rewrite) and answers the I/O result, closing what opened.
  static int open_result(const std::string& name, bool create) {
    dos::UntypedFile f;
    dos::assign(f, name);
    if (create) {
      dos::rewrite(f, 1);
    } else {
      dos::reset(f, 1);
    }
    const int result = dos::io_result();
    if (f.is_open()) {
      dos::close(f);
      dos::io_result();
    }
    return result;
  }

  static void make_read_only(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
};

TEST_F(DosFilesTest, OpensOnlyRegularFiles) {
  fs::create_directory("SUBDIR");
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  write_file("target", "keep");
  fs::create_symlink("target", "LINK");

  struct Case {
    const char* name;
    bool create;
    int result;
  } const cases[] = {
      {"SUBDIR", false, dos::ACCESS_DENIED},
      {"SUBDIR", true, dos::ACCESS_DENIED},
      {"PIPE", false, dos::ACCESS_DENIED},  // and does not block
      {"PIPE", true, dos::ACCESS_DENIED},
      {"LINK", true, dos::ACCESS_DENIED},  // a create never follows a link
      {"LINK", false, 0},                  // an open does
      {"C:\\DEV\\NULL", false, dos::ACCESS_DENIED},
      {"MISSING", false, dos::FILE_NOT_FOUND},
      {"NODIR\\FILE", false, dos::PATH_NOT_FOUND},
      {"NODIR\\FILE", true, dos::PATH_NOT_FOUND},
      {"TARGET\\FILE", false, dos::PATH_NOT_FOUND},
      {"X:FILE", true, dos::INVALID_DRIVE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_result(c.name, c.create), c.result) << c.name << (c.create ? " create" : "");
  }
  EXPECT_EQ(read_file("target"), "keep");
  EXPECT_TRUE(fs::is_fifo("PIPE"));

  dos::TextFile text;
  dos::assign(text, "PIPE");
  dos::reset(text);
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
}

// Root may write anything, so the read-only attribute is the mode's write bits.
TEST_F(DosFilesTest, ReadOnlyFileCannotBeOpenedForWritingReplacedOrErased) {
  write_file("RO.TXT", "old\r\n");
  make_read_only("RO.TXT");

  EXPECT_EQ(open_result("ro.txt", false), dos::ACCESS_DENIED);
  EXPECT_EQ(open_result("RO.TXT", true), dos::ACCESS_DENIED);
  dos::TextFile text;
  dos::assign(text, "RO.TXT");
  dos::rewrite(text);
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
  dos::UntypedFile f;
  dos::assign(f, "RO.TXT");
  dos::erase(f);
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
  EXPECT_EQ(read_file("RO.TXT"), "old\r\n");

  // Reading a text file asks for no write permission.
  dos::reset(text);
  EXPECT_EQ(dos::io_result(), 0);
  std::string line;
  dos::read_line(text, 79, line);
  EXPECT_EQ(line, "old");
  dos::close(text);
  EXPECT_EQ(dos::io_result(), 0);
}

// File mode 0 opens for reading only: a read-only file opens, it reads, and a write is
// refused with 5 and changes nothing.
TEST_F(DosFilesTest, FileModeZeroOpensForReadingOnly) {
  write_file("RO.BIN", "abcdef");
  make_read_only("RO.BIN");
  dos::UntypedFile f;
  dos::assign(f, "ro.bin");
  dos::reset(f, 1, dos::FILE_MODE_READ_ONLY);
  ASSERT_EQ(dos::io_result(), 0);
  char buf[4] = {};
  std::size_t moved = 0;
  dos::seek(f, 2);
  dos::block_read(f, buf, 3, moved);
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_EQ(std::string(buf, moved), "cde");
  dos::block_write(f, "xy", 2, moved);
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
  EXPECT_EQ(moved, 0u);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_EQ(read_file("RO.BIN"), "abcdef");
  // The default mode is back: the same file is refused again.
  EXPECT_EQ(open_result("RO.BIN", false), dos::ACCESS_DENIED);
}

// A missing name is 2 when its directory is there and 3 when a directory on its way is
// missing; an error that DOS has no code for is a general failure.
TEST_F(DosFilesTest, HostErrorsBecomeDosCodes) {
  EXPECT_EQ(host::dos_error(ENOENT, (dir() / "x").string()), 2);
  EXPECT_EQ(host::dos_error(ENOENT, "x"), 2);
  EXPECT_EQ(host::dos_error(ENOENT, (dir() / "no/x").string()), 3);
  EXPECT_EQ(host::dos_error(0, "x"), 0);
  EXPECT_EQ(host::dos_error(EPROTO, "x"), dos::GENERAL_FAILURE);
}

TEST_F(DosFilesTest, PendingResultStopsEveryOperationUntilTaken) {
  dos::UntypedFile unbound;
  dos::reset(unbound, 1);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_ASSIGNED);

  dos::UntypedFile f;
  dos::assign(f, "MISSING");
  dos::reset(f, 1);
  EXPECT_EQ(test_seams::peek_io_result(), dos::FILE_NOT_FOUND);
  dos::assign(f, "NEW");
  dos::rewrite(f, 1);  // does nothing: the first result is still pending
  EXPECT_FALSE(fs::exists("NEW"));
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_FOUND);
  EXPECT_EQ(dos::io_result(), 0);

  std::size_t moved = 99;
  char byte = 0;
  dos::block_read(f, &byte, 1, moved);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_OPEN);
  EXPECT_EQ(moved, 0u);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_OPEN);
}

TEST_F(DosFilesTest, NamesAreCutTo79Characters) {
  const std::string name(79, 'N');
  dos::UntypedFile f;
  dos::assign(f, name + "TAIL");
  EXPECT_EQ(f.name, name);
  dos::rewrite(f, 1);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_TRUE(fs::exists(name));
}

TEST_F(DosFilesTest, BlockCountsSeekAndSize) {
  dos::UntypedFile f;
  dos::assign(f, "DATA.BIN");
  dos::rewrite(f, 128);
  const std::string bytes(300, 'x');
  std::size_t moved = 0;
  dos::block_write(f, bytes.data(), 2, moved);
  EXPECT_EQ(moved, 2u);
  dos::close(f);
  ASSERT_EQ(dos::io_result(), 0);

  write_file("DATA.BIN", bytes);  // 300 bytes: two whole records of 128 and a part
  dos::reset(f, 128);
  EXPECT_EQ(dos::file_size(f), 2);
  std::string buf(3 * 128, '\0');
  dos::block_read(f, buf.data(), 3, moved);
  EXPECT_EQ(moved, 2u);
  dos::close(f);
  ASSERT_EQ(dos::io_result(), 0);

  // Record size 1: a read past the end moves nothing and is no error; a write there
  // fills the gap with zeros.
  dos::reset(f, 1);
  dos::seek(f, 1000);
  dos::block_read(f, buf.data(), 2, moved);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(test_seams::peek_io_result(), 0);
  dos::seek(f, 302);
  dos::block_write(f, "AB", 2, moved);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(dos::file_size(f), 304);
  dos::seek(f, 299);
  dos::block_read(f, buf.data(), 10, moved);
  EXPECT_EQ(moved, 5u);
  EXPECT_EQ(buf.substr(0, 5), std::string("x\0\0AB", 5));
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
}

TEST_F(DosFilesTest, FullDiskMakesBlockWriteShortAndTextWriteFail) {
  dos::UntypedFile f;
  dos::assign(f, "OUT.BIN");
  dos::rewrite(f, 1);
  test_seams::set_disk_space(600);
  const std::string bytes(1000, 'b');
  std::size_t moved = 0;
  dos::block_write(f, bytes.data(), bytes.size(), moved);
  EXPECT_EQ(moved, 600u);
  EXPECT_EQ(test_seams::peek_io_result(), 0);
  dos::block_write(f, bytes.data(), 10, moved);
  EXPECT_EQ(moved, 0u);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_EQ(fs::file_size("OUT.BIN"), 600u);

  test_seams::set_disk_space(10);
  dos::TextFile text;
  dos::assign(text, "OUT.TXT");
  dos::rewrite(text);
  dos::write_line(text, "0123456789ABCDEF");
  dos::close(text);
  EXPECT_EQ(dos::io_result(), dos::DISK_WRITE_ERROR);
}

TEST_F(DosFilesTest, EraseAndRenameFindNamesInAnyCase) {
  write_file("menu.exe", "new");
  write_file("Menu.Bak", "backup");

  dos::UntypedFile f;
  dos::assign(f, "MENU.EXE");
  dos::rename(f, "MENU.BAK");  // Menu.Bak exists: refused, nothing replaced
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
  EXPECT_EQ(read_file("menu.exe"), "new");
  EXPECT_EQ(read_file("Menu.Bak"), "backup");

  dos::UntypedFile bak;
  dos::assign(bak, "MENU.BAK");
  dos::erase(bak);
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_FALSE(fs::exists("Menu.Bak"));
  dos::erase(bak);
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_FOUND);

  dos::rename(f, "MENU.BAK");
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_EQ(f.name, "MENU.BAK");
  EXPECT_EQ(read_file("MENU.BAK"), "new");
  EXPECT_FALSE(fs::exists("menu.exe"));

  dos::UntypedFile missing;
  dos::assign(missing, "GONE.EXE");
  dos::rename(missing, "GONE.BAK");
  EXPECT_EQ(dos::io_result(), dos::FILE_NOT_FOUND);

  // A create makes exactly the spelling asked for: a file of another spelling (or what it
  // is a hard link of) is never written through. The exact spelling is replaced.
  write_file("export.txt", "old");
  write_file("Same.TXT", "old");
  for (const char* name : {"EXPORT.TXT", "Same.TXT"}) {
    dos::TextFile text;
    dos::assign(text, name);
    dos::rewrite(text);
    dos::write_line(text, "fresh");
    dos::close(text);
    EXPECT_EQ(dos::io_result(), 0) << name;
    EXPECT_EQ(read_file(name), "fresh\r\n") << name;
  }
  EXPECT_EQ(read_file("export.txt"), "old");
  dos::UntypedFile untyped;
  dos::assign(untyped, "EXPORT.txt");
  dos::rewrite(untyped, 1);
  dos::close(untyped);
  EXPECT_EQ(dos::io_result(), 0);
  EXPECT_EQ(read_file("EXPORT.txt"), "");
  EXPECT_EQ(read_file("export.txt"), "old");
}

// The packed value of a local date and time.
std::uint32_t packed(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16) |
         static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
}

std::uint32_t ftime_of(const std::string& name) {
  dos::UntypedFile f;
  dos::assign(f, name);
  dos::reset(f, 1);
  std::uint32_t value = 0;
  dos::get_ftime(f, value);
  dos::close(f);
  return value;
}

void set_mtime(const std::string& name, time_t seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

time_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

TEST_F(DosFilesTest, DateAndTimeInTwoSecondStepsClampedToTheDosYears) {
  write_file("T", "t");
  struct Case {
    time_t mtime;
    std::uint32_t value;
  } const cases[] = {
      {local_seconds(1994, 6, 15, 13, 45, 31), packed(1994, 6, 15, 13, 45, 30)},
      {local_seconds(1980, 1, 1, 0, 0, 0), packed(1980, 1, 1, 0, 0, 0)},
      {local_seconds(1975, 3, 1, 12, 0, 0), packed(1980, 1, 1, 0, 0, 0)},
      {local_seconds(2107, 12, 31, 23, 59, 59), packed(2107, 12, 31, 23, 59, 58)},
      {local_seconds(2200, 1, 1, 0, 0, 0), packed(2107, 12, 31, 23, 59, 58)},
  };
  for (const Case& c : cases) {
    set_mtime("T", c.mtime);
    EXPECT_EQ(ftime_of("T"), c.value) << c.mtime;
    EXPECT_EQ(dos::file_time_error(), 0);
  }
}

TEST_F(DosFilesTest, TimeSetOnAnOpenFileSurvivesTheClose) {
  const std::uint32_t stamp = packed(1988, 5, 8, 10, 20, 30);
  dos::UntypedFile f;
  dos::assign(f, "COPY.EXE");
  dos::rewrite(f, 1);
  std::size_t moved = 0;
  dos::block_write(f, "abc", 3, moved);
  dos::set_ftime(f, stamp);
  EXPECT_EQ(dos::file_time_error(), 0);
  dos::block_write(f, "def", 3, moved);  // a late write does not move it either
  dos::close(f);
  ASSERT_EQ(dos::io_result(), 0);
  EXPECT_EQ(ftime_of("COPY.EXE"), stamp);
  struct stat st {};
  ASSERT_EQ(stat("COPY.EXE", &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, local_seconds(1988, 5, 8, 10, 20, 30));

  // On a file that is not open the failure goes to file_time_error, not to the I/O result.
  std::uint32_t value = 1;
  dos::get_ftime(f, value);
  EXPECT_EQ(dos::file_time_error(), dos::INVALID_HANDLE);
  EXPECT_EQ(test_seams::peek_io_result(), 0);
}

TEST_F(DosFilesTest, FileofAsksForReadingAndWriting) {
  write_file("menu.exe", "m");
  write_file("RO.EXE", "r");
  make_read_only("RO.EXE");
  fs::create_directory("DIR.EXE");
  struct Case {
    const char* name;
    bool exists;
  } const cases[] = {
      {"", false},        {"MENU.EXE", true}, {"menu.exe", true}, {"RO.EXE", false},
      {"DIR.EXE", false}, {"NONE.EXE", false}, {"B:MENU.EXE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::can_open_read_write(c.name), c.exists) << c.name;
    EXPECT_EQ(test_seams::peek_io_result(), 0) << c.name;
  }
}

class IoCheckTest : public DosFilesTest {
 protected:
  void SetUp() override {
    DosFilesTest::SetUp();
    console::start(std::make_unique<platform::HeadlessPresenter>());
    test_seams::set_halt_throws(true);
  }
  void TearDown() override {
    test_seams::set_halt_throws(false);
    DosFilesTest::TearDown();
  }
};

std::string screen_row(int row) {
  std::string text;
  for (int col = 1; col <= 80; ++col) {
    text.push_back(static_cast<char>(console::screen().char_at(col, row)));
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(IoCheckTest, PendingResultStopsWithTheRuntimeErrorLine) {
  dos::io_check(0x00010002);  // nothing pending: goes on

  dos::UntypedFile f;
  dos::assign(f, "MISSING");
  dos::reset(f, 1);
  try {
    dos::io_check(0x12AB00CD);
    FAIL() << "io_check returned";
  } catch (const test_seams::ProgramExit& e) {
    EXPECT_EQ(e.exit_code, dos::FILE_NOT_FOUND);
  }
  EXPECT_EQ(screen_row(1), "Runtime error 002 at 12AB:00CD.");
  EXPECT_EQ(console::where_y(), 2);
  EXPECT_EQ(console::where_x(), 1);
  EXPECT_EQ(test_seams::peek_io_result(), 0);
}

}  // namespace
