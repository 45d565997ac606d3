// File dates on Windows: the DOS packed date and time set on a file is its last-write
// FILETIME at that local time, and reads back the same; fields out of their ranges carry
// over, and times outside DOS's years are clamped.
#include <gtest/gtest.h>

#include "platform/dos/dos_files.h"
#include "windows_temp_dir.h"

namespace {

namespace fs = std::filesystem;
// The date goes in the high word and the time in the low word, with seconds halved, so an odd
// second is lost. For 2024-07-15 13:45:30 the date is 44 << 9 | 7 << 5 | 15 = 0x58EF and the time
// 13 << 11 | 45 << 5 | 15 = 0x6DAF, giving 0x58EF6DAF. Nothing is range-checked: a value too wide
// for its bits would be ORed into the field above.
constexpr std::uint32_t pack(int year, int month, int day, int hour, int minute, int second) {
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

class HostDatesTest : public windows_test::TempDirTest {
 protected:
  // Sets the packed date on a fresh file and answers what the file then reads back.
  std::uint32_t set_and_get(std::uint32_t packed) {
    dos::UntypedFile f;
    dos::assign(f, "DATED.BIN");
    dos::rewrite(f, 1);
    dos::set_ftime(f, packed);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with a
    // result cannot do.
    EXPECT_EQ(dos::file_time_error(), 0);
    dos::close(f);
    // The file is closed and opened again so that the date is read through a fresh open, not the
    // one that set it.
    dos::reset(f, 1);
    std::uint32_t back = 0;
    dos::get_ftime(f, back);
    EXPECT_EQ(dos::file_time_error(), 0);
    dos::close(f);
    return back;
  }
};

TEST_F(HostDatesTest, TheLastWriteTimeIsTheLocalTimeSet) {
  set_and_get(pack(2024, 7, 15, 13, 45, 30));
  // Read through Win32 and not get_ftime, so that equal and opposite errors in setting and getting
  // cannot cancel out.
  const HANDLE file = CreateFileW((dir() / "DATED.BIN").c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME written{};
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
  CloseHandle(file);
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  ASSERT_TRUE(FileTimeToSystemTime(&written, &utc));
  // The null zone means the machine's current one, with the daylight rule that holds on the date
  // converted.
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
  EXPECT_EQ(local.wYear, 2024);
  EXPECT_EQ(local.wMonth, 7);
  EXPECT_EQ(local.wDay, 15);
  EXPECT_EQ(local.wHour, 13);
  EXPECT_EQ(local.wMinute, 45);
  EXPECT_EQ(local.wSecond, 30);
}

TEST_F(HostDatesTest, PackedDatesComeBackAsTheyWereOrCarriedOver) {
  struct Case {
    const char* what;
    std::uint32_t set;
    std::uint32_t read_back;
  };
  // The out-of-range values still fit their bits: month 13 in four, minute 63 in six. Seconds are
  // even, so halving loses nothing.
  const Case cases[] = {
      {"an ordinary date", pack(2007, 3, 9, 8, 5, 58), pack(2007, 3, 9, 8, 5, 58)},
      {"the first DOS moment", pack(1980, 1, 1, 0, 0, 0), pack(1980, 1, 1, 0, 0, 0)},
      {"the last DOS moment", pack(2107, 12, 31, 23, 59, 58), pack(2107, 12, 31, 23, 59, 58)},
      {"a leap day", pack(2024, 2, 29, 12, 0, 0), pack(2024, 2, 29, 12, 0, 0)},
      {"month 13 is the next January", pack(2020, 13, 5, 1, 2, 4), pack(2021, 1, 5, 1, 2, 4)},
      {"month 0 is the December before", pack(2020, 0, 5, 1, 2, 4), pack(2019, 12, 5, 1, 2, 4)},
      {"day 0 is the last of the month before", pack(2021, 3, 0, 10, 0, 0),
       pack(2021, 2, 28, 10, 0, 0)},
      {"February 30 of 2023 is March 2", pack(2023, 2, 30, 10, 0, 0), pack(2023, 3, 2, 10, 0, 0)},
      {"minute 63 is three into the next hour", pack(2010, 6, 1, 9, 63, 0),
       pack(2010, 6, 1, 10, 3, 0)},
      {"hour 24 is the next day", pack(2010, 6, 30, 24, 0, 0), pack(2010, 7, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(set_and_get(c.set), c.read_back) << c.what;
}

TEST_F(HostDatesTest, TimesOutsideDosYearsAreClamped) {
  windows_test::write_file(dir() / "OLD.BIN", "o");
  const HANDLE file = CreateFileW((dir() / "OLD.BIN").c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // 1975-06-01 and 2150-06-01, noon UTC: a day away from any time zone's year end.
  const SYSTEMTIME early{1975, 6, 0, 1, 12, 0, 0, 0};
  // The third field is the day of the week, which SystemTimeToFileTime ignores.
  const SYSTEMTIME late{2150, 6, 0, 1, 12, 0, 0, 0};
  struct Case {
    SYSTEMTIME when;
    std::uint32_t packed;
  };
  // Neither year fits the seven bits counted from 1980: 1975 gives -5, and 2150 gives 170 where
  // 127 is the most.
  for (const Case& c : {Case{early, pack(1980, 1, 1, 0, 0, 0)},
                        Case{late, pack(2107, 12, 31, 23, 59, 58)}}) {
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&c.when, &time));
    // The null pointers leave the creation and last-access times alone.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    dos::UntypedFile f;
    dos::assign(f, "OLD.BIN");
    dos::reset(f, 1);
    std::uint32_t packed = 0;
    dos::get_ftime(f, packed);
    dos::close(f);
    EXPECT_EQ(packed, c.packed) << c.when.wYear;
  }
  CloseHandle(file);
}

}  // namespace
