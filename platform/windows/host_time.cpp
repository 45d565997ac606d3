// The local clock on Windows: FILETIME and the time zone's rules for the date in
// question (SystemTimeToTzSpecificLocalTime and back). Fields out of their ranges are
// carried over by calendar arithmetic before Windows sees them, since it takes only
// valid dates.
#include "platform/dos/host_time.h"

#include <windows.h>

#include <chrono>

#include "platform/windows/win_handles.h"

namespace host {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

bool systemtime_of(std::int64_t seconds, SYSTEMTIME& out) {
  const FILETIME time = windows::filetime_of(timespec{static_cast<time_t>(seconds), 0});
  return FileTimeToSystemTime(&time, &out) != 0;
}

}  // namespace

bool local_time_of(std::int64_t seconds, LocalTime& local) {
  SYSTEMTIME utc{};
  SYSTEMTIME shown{};
  if (!systemtime_of(seconds, utc)) return false;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &shown)) return false;
  local = {shown.wYear, shown.wMonth, shown.wDay, shown.wHour, shown.wMinute, shown.wSecond};
  return true;
}

bool seconds_of(const LocalTime& local, std::int64_t& seconds) {
  namespace chrono = std::chrono;
  // The month carried into the year first, then the day, hour, minute and second counted
  // from the first of that month: the local moment as seconds since 1970 on its own clock.
  const chrono::year_month first = chrono::year{local.year} / chrono::January +
                                   chrono::months{local.month - 1};
  const sys_days month_start{first / chrono::day{1}};
  const std::int64_t local_seconds =
      static_cast<std::int64_t>(month_start.time_since_epoch().count()) * 86400 +
      static_cast<std::int64_t>(local.day - 1) * 86400 + local.hour * 3600LL +
      local.minute * 60LL + local.second;
  SYSTEMTIME shown{};
  SYSTEMTIME utc{};
  if (!systemtime_of(local_seconds, shown)) return false;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &shown, &utc)) return false;
  FILETIME time{};
  if (!SystemTimeToFileTime(&utc, &time)) return false;
  seconds = static_cast<std::int64_t>(windows::timespec_of(time).tv_sec);
  return true;
}

}  // namespace host
