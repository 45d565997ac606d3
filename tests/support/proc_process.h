// A process under test seen from /proc: whether it runs, the processor time and the bytes
// it has read and written, and the waits built on them: until it has taken in everything
// sent and gone quiet, until it has ended. Also the bytes a terminal holds unread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace proc_process {

// The fields of /proc/PID/stat from the state on (the state is [0], utime [11], stime
// [12]); nothing once the process is gone.
std::optional<std::vector<std::string>> stat_fields(int pid);

// The state letter of the process ('S' asleep, 'T' stopped, 'Z' a zombie); 0 once it is gone.
char state(int pid);

// True while the process exists and is no zombie.
bool running(int pid);

// The processor time used so far, user and system, in milliseconds.
long long cpu_ms(int pid);

// Bytes read and written so far (rchar, wchar); a beep writes a bell, so a program that
// still works through keys keeps one of them moving.
std::pair<long long, long long> io_counts(int pid);

// The bytes the terminal holds that the program has not read yet; -1 when unknown.
int unread_input(const std::string& tty);

// Waits until the program has taken in everything sent and gone quiet: nothing unread on
// the terminal, and for 300 ms nothing read or written and the process asleep. True also
// when it ended; false when it is still busy at the deadline.
bool settle(int pid, const std::string& tty,
            std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Waits until the process is gone (or a zombie); false at the deadline.
bool ends_within(int pid, std::chrono::milliseconds deadline);

}  // namespace proc_process
