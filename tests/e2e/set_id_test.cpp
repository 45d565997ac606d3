// A copy of either program that is set-user-ID or set-group-ID root, run by another user:
// it reads, writes and creates only what that user could, and cannot change its own
// root-owned document. Needs root (to make the copies and to become the other user) and a
// file system that honours set-ID bits; skipped with a message elsewhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "support/batch_run.h"
#include "support/file_bytes.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"

namespace {

using file_bytes::read_all;
using file_bytes::write_all;

// The user the tests run the programs as (nobody on Debian).
constexpr std::int64_t OTHER_UID = 65534;
constexpr std::int64_t OTHER_GID = 65534;

struct SetIdMode {
  mode_t mode;
  const char* what;
};
const std::vector<SetIdMode> SET_ID_MODES = {
    {04755, "set-user-ID"}, {02755, "set-group-ID"}, {06755, "set-user-ID and set-group-ID"}};

// A directory of root's (the programs and root's files) beside a working directory of the
// other user's. Root's group may write the directory and read or write the files, so that a
// set-group-ID root copy would reach them too if it kept its privilege.
class SetIdCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make set-ID root copies";
    struct statvfs fs {};
    if (::statvfs(root_dir_.path().c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID) != 0)
      GTEST_SKIP() << root_dir_.path() << " is on a file system that ignores set-ID bits";
    ::chmod(root_dir_.path().c_str(), 0775);
    ::chmod(work_.path().c_str(), 0755);
    ASSERT_EQ(::chown(work_.path().c_str(), OTHER_UID, OTHER_GID), 0);
    write_all(root_file("secret.txt"), "root only\r\n");
    ::chmod(root_file("secret.txt").c_str(), 0640);
    write_all(root_file("rootfile.txt"), "root's\r\n");
    ::chmod(root_file("rootfile.txt").c_str(), 0664);
    write_all(work_.path() + "/user.txt", "The user's title\r\n");
  }

  std::string root_file(const std::string& name) const { return root_dir_.path() + "/" + name; }

  // The program copied into root's directory with the mode, owned by root.
  std::string set_id_copy(const std::string& binary, const std::string& name, mode_t mode) {
    const std::string program = tmux_harness::copy_binary(binary, root_dir_.path(), name);
    EXPECT_EQ(::chown(program.c_str(), 0, 0), 0);
    EXPECT_EQ(::chmod(program.c_str(), mode), 0);
    return program;
  }

  batch_run::Result run_as_other(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return batch_run::run(args, {.workdir = work_.path(),
                                 .run_as_uid = OTHER_UID,
                                 .run_as_gid = OTHER_GID});
  }

  tmux_harness::TempDir root_dir_{"set-id-root"};
  tmux_harness::TempDir work_{"set-id-work"};
};

TEST_F(SetIdCopy, VellixHasOnlyTheUsersRights) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    std::string err_begins;
  };
  const std::string secret = root_file("secret.txt");
  const std::string root_owned = root_file("rootfile.txt");
  const std::string created = root_file("new.txt");
  const std::vector<Case> cases = {
      {"import of a root-only file", {"--import", secret}, 2, "File Not Found: " + secret},
      {"export over a root-owned file", {"--export", root_owned}, 7,
       "Error: Unable to open: " + root_owned},
      {"export into root's directory", {"--export", created}, 7,
       "Error: Unable to open: " + created},
      {"import into the root-owned program file", {"--import", "user.txt"}, 5,
       "Runtime error 005 at "},
  };
  for (const SetIdMode& m : SET_ID_MODES) {
    const std::string program = set_id_copy(program_paths::vellix(), "vellix", m.mode);
    const std::string before = read_all(program);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.what) + ": " + c.what);
      const batch_run::Result r = run_as_other(program, c.args);
      EXPECT_EQ(r.exit_code, c.exit_code);
      EXPECT_EQ(r.err.rfind(c.err_begins, 0), 0u) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(read_all(program) == before);
      EXPECT_EQ(read_all(root_owned), "root's\r\n");
      EXPECT_FALSE(std::filesystem::exists(created));
    }
    std::filesystem::remove(program);
  }
}

TEST_F(SetIdCopy, ZxxferHasOnlyTheUsersRights) {
  const menu_fixture::Bytes menu =
      menu_fixture::make_file(60000, {{30000, menu_fixture::make_block({})}});
  menu_fixture::write_file(root_file("MENU.EXE"), menu);
  ::chmod(root_file("MENU.EXE").c_str(), 0664);
  menu_fixture::write_file(root_file("SECRET.EXE"), menu);
  ::chmod(root_file("SECRET.EXE").c_str(), 0640);
  menu_fixture::write_file(work_.path() + "/ZX.EXE", menu_fixture::make_distribution(90000, 45678));
  for (const SetIdMode& m : SET_ID_MODES) {
    SCOPED_TRACE(m.what);
    const std::string program = set_id_copy(program_paths::zxxfer(), "zxxfer", m.mode);
    // The menu of root's is not found: the user could not open it for writing.
    batch_run::Result r = run_as_other(program, {root_file("MENU")});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_NE(r.err.find("Menu Not Found: "), std::string::npos) << r.err;
    EXPECT_TRUE(menu_fixture::read_file(root_file("MENU.EXE")) == menu);
    EXPECT_FALSE(std::filesystem::exists(root_file("MENU.BAK")));
    // A file only root and its group may read is not read.
    r = run_as_other(program, {"--show", root_file("SECRET.EXE")});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.out, "");
    std::filesystem::remove(program);
  }
}

// Another user's set-ID program in a directory that everyone may write: the update of a user
// who may not give the new file the old one's owner installs it as the user's own, without
// the set-ID bits, which would else lend that user's rights to whoever runs it.
TEST_F(SetIdCopy, UpdateByAnotherUserDropsTheSetIdBits) {
  tmux_harness::TempDir shared{"set-id-shared"};
  ::chmod(shared.path().c_str(), 0777);
  write_all(shared.path() + "/user.txt", "The user's title\r\n");
  for (const SetIdMode& m : SET_ID_MODES) {
    SCOPED_TRACE(m.what);
    const std::string program =
        tmux_harness::copy_binary(program_paths::vellix(), shared.path(), "vellix");
    ASSERT_EQ(::chown(program.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(program.c_str(), m.mode), 0);
    const batch_run::Result r =
        batch_run::run({program, "--import", "user.txt"}, {.workdir = shared.path(),
                                                            .run_as_uid = OTHER_UID,
                                                            .run_as_gid = OTHER_GID});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(OTHER_UID));
    EXPECT_EQ(st.st_mode & 07777, 0755u) << std::oct << (st.st_mode & 07777);
    std::filesystem::remove(program);
  }
}

}  // namespace
