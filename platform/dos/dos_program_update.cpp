// The update of the running program's own file. Neither Linux nor Windows lets a running
// program's file be written, so the program file is opened for reading, with a private
// copy beside it: an unnamed file where the file system allows one, else
// ".<name>.update-<pid>-XXXXXX". The first write fills the copy with the program's bytes,
// and every read and write after it goes to the copy. Only the explicit close names the
// copy and puts it in place of the program file (host::put_in_place: one rename on Linux;
// on Windows the running file goes aside first, as ".<name>.update-<pid>-old-N"); every
// other end lets it go, so the program file is never left half written. A copy whose
// process was killed between its naming and the rename, and a program file put aside, are
// removed by a later viewer (remove_stale_program_copies).
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_files_internal.h"
#include "platform/dos/host_paths.h"
#include "platform/pc/program.h"

namespace dos {

namespace {

constexpr std::string_view COPY_MARK = ".update-";

// The updates whose copies are not yet installed or let go.
std::set<ProgramFileUpdate*> live_updates;
bool end_hook_registered = false;

// Every end of the program but the explicit close lets the copies go.
void discard_all_copies() {
  end_hook_registered = false;
  const std::set<ProgramFileUpdate*> updates = live_updates;
  for (ProgramFileUpdate* update : updates) update->discard();
}

void watch(ProgramFileUpdate& update) {
  live_updates.insert(&update);
  if (!end_hook_registered) {
    end_hook_registered = true;
    platform::add_end_hook(discard_all_copies);
  }
}

// The start of every copy's name of the program file at path.
std::string copy_prefix(const std::string& path) {
  return "." + host::base_name_of(path) + std::string(COPY_MARK);
}

bool all_of(std::string_view s, bool (*is)(char)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is);
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_letter_or_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What follows the prefix in the name of a copy or an aside program file, and the process
// id that it holds: "<pid>-" and then a counter (a copy named at its close), six letters
// and digits (a copy named at its creation, by mkostemp), twelve hexadecimal digits (a copy
// on Windows) or "old-" and a counter (a program file put aside on Windows); or six
// letters and digits alone, a copy of an earlier release, whose id is 0. Any other name is
// no leftover of ours, whatever it begins with (a process id out of range included). rest
// is as the host compares names.
std::optional<pid_t> leftover_pid(std::string_view rest) {
  constexpr std::size_t TEMP_SUFFIX_CHARS = 6;
  constexpr std::size_t WINDOWS_SUFFIX_CHARS = 12;
  if (rest.size() == TEMP_SUFFIX_CHARS && all_of(rest, is_letter_or_digit)) return 0;
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = rest.substr(0, dash);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (!all_of(digits, is_digit) || error != std::errc() || end != digits.data() + digits.size() ||
      pid <= 0) {
    return std::nullopt;
  }
  std::string_view tail = rest.substr(dash + 1);
  // rest is as the host compares names (upper-cased on Windows), and so is the mark.
  const std::string aside_mark = host::name_as_compared("old-");
  if (tail.starts_with(aside_mark)) tail.remove_prefix(aside_mark.size());
  else if (tail.size() == TEMP_SUFFIX_CHARS && all_of(tail, is_letter_or_digit)) return pid;
  else if (tail.size() == WINDOWS_SUFFIX_CHARS && all_of(tail, is_hex_digit)) return pid;
  if (!all_of(tail, is_digit)) return std::nullopt;
  return pid;
}

}  // namespace

ProgramFileUpdate::~ProgramFileUpdate() { discard(); }

int ProgramFileUpdate::open(const std::string& path, const host::FileInfo& seen, bool probe) {
  host_path = path;
  probe_only = probe;
  const host::Answer<host::Opened> opened = host::open_existing(path, false);
  if (opened.error != 0) return opened.error;
  fd = opened.value.fd;
  if (!opened.value.info.same_file(seen)) return ACCESS_DENIED;  // replaced in between
  program = opened.value.info;
  const std::string dir = host::directory_of(path);
  if (probe_only) return host::may_write_in(dir);

  const std::string prefix = copy_prefix(path) + std::to_string(host::current_process_id()) + "-";
  const host::Answer<host::PrivateCopy> made = host::make_private_copy(dir, prefix);
  if (made.error != 0) return made.error;
  copy = made.value;
  watch(*this);
  return 0;
}

host::Answer<std::size_t> ProgramFileUpdate::read(void* buf, std::size_t bytes) {
  return host::read_at(data_fd(), buf, bytes, position);
}

host::Answer<std::size_t> ProgramFileUpdate::write(const void* buf, std::size_t bytes) {
  if (probe_only) return {0, ACCESS_DENIED};
  if (copy_failed) return {0, 0};  // the disk is full: nothing more goes
  if (!copy_whole) {
    if (const int error = fill_copy(); error != 0) return {0, error};
    if (copy_failed) return {0, 0};
  }
  return host::write_at(copy.fd, buf, bytes, position);
}

host::Answer<host::FileInfo> ProgramFileUpdate::info() { return host::info_of(data_fd()); }

// The program file keeps its time until the close decides what is installed.
int ProgramFileUpdate::stamp_time() { return 0; }

// The program's bytes into the copy. A disk that fills while the copy is made counts as
// a short write: the incomplete copy can never be installed.
int ProgramFileUpdate::fill_copy() {
  const host::Answer<host::Copied> copied = host::copy_all(fd, copy.fd);
  if (copied.error != 0) return copied.error;
  if (!copied.value.whole) {
    copy_failed = true;
    return 0;
  }
  copy_whole = true;
  return 0;
}

int ProgramFileUpdate::finish() {
  if (!copy_whole) {
    // Nothing written (or the copy never became whole): the program file stays as it is.
    const bool failed = copy_failed;
    discard();
    if (failed) return DISK_WRITE_ERROR;
    if (time_set) host::set_modified(fd, set_time);  // the date is not the I/O result
    return 0;
  }

  // The owner, the mode and the time are the inode's too: they are set before the flush,
  // so that what the flush puts on the disk is the file that the rename installs.
  int error = host::copy_owner_and_mode(copy.fd, program);
  if (error == 0 && time_set) host::set_modified(copy.fd, set_time);
  if (error == 0) error = host::sync_file(copy.fd);
  if (error == 0 && copy.name.empty()) {
    const std::string name =
        host::join_path(host::directory_of(host_path), copy_prefix(host_path)) +
        std::to_string(host::current_process_id()) + "-";
    // A fresh name: the pid and a counter, tried until one is free (a name that someone
    // else holds is passed over, never replaced). Any other failure is the answer.
    for (int attempt = 0;; ++attempt) {
      const std::string candidate = name + std::to_string(attempt);
      const host::Answer<bool> named = host::name_private_copy(copy.fd, candidate);
      error = named.error;
      if (error == 0) {
        copy.name = candidate;
        break;
      }
      if (!named.value || attempt == 100) break;
    }
  }
  if (error == 0) {
    error = host::put_in_place(copy, host_path,
                               host::join_path(host::directory_of(host_path),
                                               copy_prefix(host_path)) +
                                   std::to_string(host::current_process_id()) + "-old-");
  }
  if (error != 0) {
    discard();
    return error;
  }

  // Installed: the copy's name is gone, only its descriptor remains. The new program file
  // is in place whatever the close and the directory's flush say after it; one that fails
  // leaves only the rename's durability in doubt, which the user is told at the end.
  installed = true;
  live_updates.erase(this);
  copy.name.clear();
  warn_after_install("closed", host::close_file(copy.fd));
  copy.fd = -1;
  copy_whole = false;
  warn_after_install("flushed to the disk",
                     host::sync_directory(host::directory_of(host_path)), "its directory");
  return 0;
}

void ProgramFileUpdate::warn_after_install(std::string_view what, int dos_error,
                                           std::string_view which) {
  if (dos_error == 0) return;
  platform::add_end_text("Warning: the program file was updated, but " + std::string(which) +
                         " could not be " + std::string(what) + " (DOS error " +
                         std::to_string(dos_error) + ")");
}

void ProgramFileUpdate::discard() {
  live_updates.erase(this);
  // Closed first: Windows removes no file that is still open without sharing.
  if (copy.fd >= 0) host::close_file(copy.fd);
  copy.fd = -1;
  if (!copy.name.empty()) host::remove_name(copy.name);
  copy.name.clear();
  if (copy_whole) {
    // The copy is gone: what was written through it is lost, and nothing can be installed.
    copy_whole = false;
    copy_failed = true;
  }
}

void remove_stale_program_copies(const std::string& host_path) {
  if (host_path.empty()) return;
  const std::string dir = host::directory_of(host_path);
  // A directory that this user cannot write keeps every copy: it is not even listed.
  if (host::may_write_in(dir) != 0) return;
  // Where the host ignores case, so does the match: a program started as vellix.exe whose
  // file is VELLIX.EXE made ".VELLIX.EXE.update-..." names.
  const std::string prefix = host::name_as_compared(copy_prefix(host_path));
  const host::Answer<std::vector<std::string>> names = host::names_in(dir);
  if (names.error != 0) return;
  for (const std::string& name : names.value) {
    const std::string compared = host::name_as_compared(name);
    if (!compared.starts_with(prefix)) continue;
    const std::optional<pid_t> found = leftover_pid(std::string_view(compared).substr(prefix.size()));
    if (!found) continue;
    // A copy whose process still runs stays, even before that process has locked it.
    const pid_t pid = *found;
    // A copy in this process's own id is an earlier process's that had the same id (or one
    // this process holds, which its lock keeps).
    if (pid != 0 && pid != host::current_process_id() && host::process_exists(pid)) continue;
    host::remove_if_unlocked(host::join_path(dir, name));
  }
}

}  // namespace dos
