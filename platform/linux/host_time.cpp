// The local clock on Linux: localtime_r and mktime, which carries fields over.
#include "platform/dos/host_time.h"

#include <time.h>

#include <cerrno>

namespace host {

// On failure local keeps its old contents.
bool local_time_of(std::int64_t seconds, LocalTime& local) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm fields {};
  if (localtime_r(&when, &fields) == nullptr) return false;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  local = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
           fields.tm_hour,        fields.tm_min,     fields.tm_sec};
  return true;
}

bool seconds_of(const LocalTime& local, std::int64_t& seconds) {
  struct tm fields {};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  // Negative lets mktime work out daylight saving; the zero from the initializer would assert
  // standard time.
  fields.tm_isdst = -1;
  errno = 0;
  const time_t when = mktime(&fields);
  // -1 is also the valid second before the epoch, so only errno, cleared above, marks a failure.
  if (when == static_cast<time_t>(-1) && errno != 0) return false;
  seconds = static_cast<std::int64_t>(when);
  return true;
}

}  // namespace host
