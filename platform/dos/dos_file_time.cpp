// The DOS date and time of an open file: the packed value (time in the low word, date in
// the high word, local time in 2-second steps, years 1980 to 2107) read from and set as
// the file's modification time. Failures go to file_time_error, never to the I/O result.
#include <time.h>

#include <cerrno>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_files_internal.h"
#include "platform/dos/host_files.h"

namespace dos {

namespace {

constexpr std::uint32_t pack(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

constexpr std::uint32_t EARLIEST = pack(1980, 1, 1, 0, 0, 0);
constexpr std::uint32_t LATEST = pack(2107, 12, 31, 23, 59, 58);

std::uint32_t packed_from(time_t seconds) {
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return seconds < 0 ? EARLIEST : LATEST;
  const int year = local.tm_year + 1900;
  if (year < 1980) return EARLIEST;
  if (year > 2107) return LATEST;
  // A leap second (60) stays in its minute.
  return pack(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
              local.tm_sec > 59 ? 59 : local.tm_sec);
}

// Fields out of their ranges (month 0, minute 63, ...) are carried over the way mktime
// normalises them.
bool seconds_from(std::uint32_t packed, time_t& seconds) {
  const std::uint32_t date = packed >> 16;
  const std::uint32_t time = packed & 0xFFFF;
  struct tm local {};
  local.tm_year = static_cast<int>(date >> 9) + 1980 - 1900;
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(time & 0x1F) * 2;
  local.tm_isdst = -1;
  errno = 0;
  seconds = mktime(&local);
  return !(seconds == static_cast<time_t>(-1) && errno != 0);
}

}  // namespace

void get_ftime(UntypedFile& f, std::uint32_t& packed) {
  packed = 0;
  auto* file = dynamic_cast<UntypedOpen*>(f.open.get());
  if (file == nullptr) {
    run_time.file_time_error = INVALID_HANDLE;
    return;
  }
  const host::Answer<host::FileInfo> info = file->info();
  if (info.error != 0) {
    run_time.file_time_error = info.error;
    return;
  }
  packed = packed_from(info.value.modified.tv_sec);
  run_time.file_time_error = 0;
}

void set_ftime(UntypedFile& f, std::uint32_t packed) {
  auto* file = dynamic_cast<UntypedOpen*>(f.open.get());
  if (file == nullptr) {
    run_time.file_time_error = INVALID_HANDLE;
    return;
  }
  time_t seconds = 0;
  if (!seconds_from(packed, seconds)) {
    run_time.file_time_error = ACCESS_DENIED;
    return;
  }
  file->set_time = timespec{seconds, 0};
  file->time_set = true;
  file->written_after_time = false;
  run_time.file_time_error = file->stamp_time();
}

int file_time_error() { return run_time.file_time_error; }

}  // namespace dos
