// The host's local clock, for the DOS file dates: a moment as seconds since 1970 (UTC) and
// as the local time the user's time zone shows for it, each way. Linux: localtime_r and
// mktime; Windows: FILETIME and the time zone's rules for that date.
#pragma once

#include <cstdint>

namespace host {

// A local date and time: month 1 to 12, day 1 to 31, second 0 to 59 (60: a leap second).
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The local time at seconds; false when the system cannot say (far outside its range).
bool local_time_of(std::int64_t seconds, LocalTime& local);
// The moment a local time names. Fields out of their ranges are carried over (month 0 is
// the December before, minute 63 three minutes into the next hour); false when the system
// cannot say.
bool seconds_of(const LocalTime& local, std::int64_t& seconds);

}  // namespace host
