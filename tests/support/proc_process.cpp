// A process under test as /proc shows it, and the terminal input it has not read yet.
#include "support/proc_process.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/file_bytes.h"

namespace proc_process {

using namespace std::chrono_literals;
using file_bytes::read_all;


// The fields of /proc/PID/stat from the state on (the state is [0], utime [11], stime
// [12]); nothing once the process is gone.
std::optional<std::vector<std::string>> stat_fields(int pid) {
  const std::string line = read_all("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return std::nullopt;
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  if (fields.size() < 13) return std::nullopt;
  return fields;
}

char state(int pid) {
  const auto f = stat_fields(pid);
  return f && !(*f)[0].empty() ? (*f)[0][0] : 0;
}

bool running(int pid) {
  const auto f = stat_fields(pid);
  return f && (*f)[0] != "Z" && (*f)[0] != "X";
}

long long cpu_ms(int pid) {
  const auto f = stat_fields(pid);
  if (!f) return 0;
  const long long ticks = std::atoll((*f)[11].c_str()) + std::atoll((*f)[12].c_str());
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

// Bytes read and written so far (rchar, wchar); a beep writes a bell, so a program that
// still works through keys keeps one of them moving.
std::pair<long long, long long> io_counts(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  long long rchar = -1, wchar = -1;
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") rchar = value;
    if (key == "wchar:") wchar = value;
  }
  return {rchar, wchar};
}

// The bytes the terminal holds that the program has not read yet; -1 when unknown.
int unread_input(const std::string& tty) {
  const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int count = -1;
  if (::ioctl(fd, FIONREAD, &count) != 0) count = -1;
  ::close(fd);
  return count;
}

// Waits until the program has taken in everything sent and gone quiet: nothing unread on
// the terminal, and for 300 ms nothing read or written and the process asleep. True also
// when it ended; false when it is still busy at the deadline.
bool settle(int pid, const std::string& tty, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  auto last = io_counts(pid);
  auto quiet_since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < until) {
    if (!running(pid)) return true;
    std::this_thread::sleep_for(20ms);
    const auto now_counts = io_counts(pid);
    const auto f = stat_fields(pid);
    const bool asleep = f && (*f)[0] == "S";
    if (now_counts != last || !asleep || unread_input(tty) != 0) {
      last = now_counts;
      quiet_since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - quiet_since >= 300ms) {
      return true;
    }
  }
  return !running(pid);
}

// Waits until the process is gone (or a zombie); false at the deadline.
bool ends_within(int pid, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (running(pid)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace proc_process
