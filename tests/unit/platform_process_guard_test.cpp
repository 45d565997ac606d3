// The start of every run gives up a set-ID privilege for good, and checks that it is gone:
// where the calls that give it up answer success but change nothing, the run ends at once
// with exit 1 and its line on standard error. Needs root, to become a process whose
// effective user differs from its real one.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/pc/process_guard.h"
#include "platform/testing/seams.h"

namespace {

// Runs begin_process in a child whose effective user is nobody and whose real user is
// root, as a set-user-ID program's would be; answers the child's exit status.
int begin_as_set_id_child(bool changes_ignored) {
  const pid_t child = fork();
  if (child == 0) {
    if (setresuid(0, 65534, 0) != 0) _exit(125);
    test_seams::set_id_changes_ignored(changes_ignored);
    platform::begin_process("vellix");
    uid_t ruid = 0, euid = 0, suid = 0;
    getresuid(&ruid, &euid, &suid);
    _exit(euid == ruid && suid == ruid ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessGuard, PrivilegeThatStaysEndsTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a set-user-ID process";
  EXPECT_EQ(begin_as_set_id_child(false), 0) << "the privilege is given up";
  EXPECT_EQ(begin_as_set_id_child(true), 1) << "the run ends where it stayed";
}

}  // namespace
