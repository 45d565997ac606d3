// The owner, group and mode that the update of a program file gives the copy that replaces
// it: owner and group where both may be given, the group alone where only that is
// permitted, and every mode bit, the set-user-ID bit among them, after the owner (a change
// of owner clears that bit).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/host_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory that every user may create files in.
class HostOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hostowner-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

// How a copy came out, as an exit code a child process can report: 0 as wanted.
enum Outcome { AS_WANTED = 0, NO_FILE = 10, WRONG_OWNER, WRONG_GROUP, WRONG_MODE, FAILED };

// Makes a file in dir, gives it what from says and answers how it came out against the
// owner, group and mode bits wanted.
int copy_and_check(const std::string& dir, const host::FileInfo& from, uid_t want_uid,
                   gid_t want_gid, mode_t want_mode) {
  static int copies = 0;
  const std::string path =
      dir + "/copy-" + std::to_string(getpid()) + "-" + std::to_string(++copies);
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  if (fd < 0) return NO_FILE;
  const int error = host::copy_owner_and_mode(fd, from);
  struct stat st {};
  fstat(fd, &st);
  ::close(fd);
  if (error != 0) return FAILED;
  if (st.st_uid != want_uid) return WRONG_OWNER;
  if (st.st_gid != want_gid) return WRONG_GROUP;
  if ((st.st_mode & 07777) != want_mode) return WRONG_MODE;
  return AS_WANTED;
}

host::FileInfo program_file(uid_t uid, gid_t gid, mode_t mode) {
  host::FileInfo info;
  info.regular = true;
  info.uid = uid;
  info.gid = gid;
  info.mode = S_IFREG | mode;
  return info;
}

TEST_F(HostOwnerTest, OwnerAndGroupWherePermittedAndEveryModeBit) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file another owner";
  EXPECT_EQ(copy_and_check(dir_, program_file(4242, 4343, 04755), 4242, 4343, 04755),
            AS_WANTED);
  EXPECT_EQ(copy_and_check(dir_, program_file(0, 0, 0750), 0, 0, 0750), AS_WANTED);
}

// A user who may not give the file away still gives it the program's group when that is
// one of the user's own groups; the owner stays the user.
TEST_F(HostOwnerTest, GroupAloneWhereOnlyThatIsPermitted) {
  if (geteuid() == 0) {
    // As root: a child process becomes a user with two groups of its own.
    const uid_t user = 4242;
    const gid_t first = 4343, second = 4444;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const gid_t groups[] = {first, second};
      if (setgroups(2, groups) != 0 || setgid(first) != 0 || setuid(user) != 0) _exit(FAILED);
      _exit(copy_and_check(dir_, program_file(0, second, 0755), user, second, 0755));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), AS_WANTED);
    return;
  }
  // As another user: one of the user's groups that a new file does not get.
  std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
  for (const gid_t group : groups) {
    if (group == getegid()) continue;
    EXPECT_EQ(copy_and_check(dir_, program_file(getuid() + 1, group, 0755), getuid(), group,
                             0755),
              AS_WANTED);
    return;
  }
  GTEST_SKIP() << "the user has no second group";
}

}  // namespace
