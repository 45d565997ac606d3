// The DOS date and time of an open file: the packed value (time in the low word, date in
// the high word, local time in 2-second steps, years 1980 to 2107) read from and set as
// the file's modification time. Failures go to file_time_error, never to the I/O result.
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_files_internal.h"
#include "platform/dos/host_files.h"
#include "platform/dos/host_time.h"

namespace dos {

namespace {

constexpr std::uint32_t pack(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

constexpr std::uint32_t EARLIEST = pack(1980, 1, 1, 0, 0, 0);
constexpr std::uint32_t LATEST = pack(2107, 12, 31, 23, 59, 58);

std::uint32_t packed_from(std::int64_t seconds) {
  host::LocalTime local;
  if (!host::local_time_of(seconds, local)) return seconds < 0 ? EARLIEST : LATEST;
  if (local.year < 1980) return EARLIEST;
  if (local.year > 2107) return LATEST;
  // A leap second (60) stays in its minute.
  return pack(local.year, local.month, local.day, local.hour, local.minute,
              local.second > 59 ? 59 : local.second);
}

// Fields out of their ranges (month 0, minute 63, ...) are carried over, as the local
// clock does.
bool seconds_from(std::uint32_t packed, std::int64_t& seconds) {
  const std::uint32_t date = packed >> 16;
  const std::uint32_t time = packed & 0xFFFF;
  host::LocalTime local;
  local.year = static_cast<int>(date >> 9) + 1980;
  local.month = static_cast<int>((date >> 5) & 0x0F);
  local.day = static_cast<int>(date & 0x1F);
  local.hour = static_cast<int>(time >> 11);
  local.minute = static_cast<int>((time >> 5) & 0x3F);
  local.second = static_cast<int>(time & 0x1F) * 2;
  return host::seconds_of(local, seconds);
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
  std::int64_t seconds = 0;
  if (!seconds_from(packed, seconds)) {
    run_time.file_time_error = ACCESS_DENIED;
    return;
  }
  file->set_time = timespec{static_cast<time_t>(seconds), 0};
  file->time_set = true;
  file->written_after_time = false;
  run_time.file_time_error = file->stamp_time();
}

int file_time_error() { return run_time.file_time_error; }

}  // namespace dos
