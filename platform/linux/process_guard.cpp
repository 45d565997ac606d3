// The first work of every run (see process_guard.h).
#include "platform/pc/process_guard.h"
#include "platform/pc/program.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// Real, effective and saved ids all become the real ones: the group first, while the
// effective user may still change it. Answers whether every id is the real one afterwards.
bool drop_set_id_privilege() {
  const gid_t real_gid = getgid();
  const uid_t real_uid = getuid();
  if (setresgid(real_gid, real_gid, real_gid) != 0) return false;
  if (setresuid(real_uid, real_uid, real_uid) != 0) return false;
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0) return false;
  return ruid == real_uid && euid == real_uid && suid == real_uid && rgid == real_gid &&
         egid == real_gid && sgid == real_gid;
}

}  // namespace

void begin_process(std::string_view name) {
  set_program_name(name);
  if (!drop_set_id_privilege()) {
    const std::string line = std::string(name) + ": cannot give up the set-user-ID or " +
                             "set-group-ID privilege\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::_Exit(1);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
