// The first work of every run (see process_guard.h).
#include "platform/pc/process_guard.h"
#include "platform/pc/program.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/program.h"
#include "platform/testing/seams.h"

namespace platform {

namespace {

bool closed_at_start[3] = {false, false, false};
bool id_changes_ignored = false;  // a test's seam

int set_real_effective_saved_gid(gid_t gid) {
  return id_changes_ignored ? 0 : setresgid(gid, gid, gid);
}
int set_real_effective_saved_uid(uid_t uid) {
  return id_changes_ignored ? 0 : setresuid(uid, uid, uid);
}

// Real, effective and saved ids all become the real ones. The group goes first by the usual
// rule, but neither call needs the other's privilege: a process may always set each of its
// ids to its real one. Answers whether every id is the real one afterwards.
bool drop_set_id_privilege() {
  const gid_t real_gid = getgid();
  const uid_t real_uid = getuid();
  if (set_real_effective_saved_gid(real_gid) != 0) return false;
  if (set_real_effective_saved_uid(real_uid) != 0) return false;
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0) return false;
  return ruid == real_uid && euid == real_uid && suid == real_uid && rgid == real_gid &&
         egid == real_gid && sgid == real_gid;
}

// A standard descriptor that the caller closed would be the number of the next file the
// program opens, which would then take the program's own output (or give it its input):
// each closed one is opened on the null device first. Answers false where that failed.
bool fill_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;
    closed_at_start[fd] = true;
  }
  return true;
}

}  // namespace

void begin_process(std::string_view name) {
  // Before anything opens a file; without a standard error there is nothing to say.
  if (!fill_closed_standard_descriptors()) std::_Exit(1);
  set_program_name(name);
  if (!drop_set_id_privilege()) {
    const std::string line = std::string(name) + ": cannot give up the set-user-ID or " +
                             "set-group-ID privilege\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::_Exit(1);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // The file that runs, held from now on.
  own_path();
}

bool standard_stream_was_closed(int stream_fd) {
  return stream_fd >= 0 && stream_fd <= 2 && closed_at_start[stream_fd];
}

}  // namespace platform

void test_seams::set_id_changes_ignored(bool ignored) { platform::id_changes_ignored = ignored; }
