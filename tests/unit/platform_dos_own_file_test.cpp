// A running program file opened for reading and writing: reads come from the program file,
// the first write goes to a private copy beside it, and only the explicit close puts the
// copy in place; every other end leaves the program file as it was and no copy behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/seams.h"
#include "common/fileof.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_files.h"
#include "platform/pc/program.h"
#include "support/dos_temp_dir.h"

extern char** environ;

namespace {

using dos_test::read_file;
namespace fs = std::filesystem;

class DosOwnFileTest : public dos_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    program_ = (dir() / "prog").string();
    fs::copy_file("/usr/bin/sleep", program_);
    fs::permissions(program_, static_cast<fs::perms>(0750));
    original_ = read_file(program_);
    fs::copy_file(program_, program_ + ".orig");
  }

  void TearDown() override {
    stop_program();
    test_seams::set_unnamed_copies(true);
    test_seams::set_halt_throws(false);
    test_seams::set_directory_sync_error(0);
    test_seams::set_before_create({});
    test_seams::take_end_texts();
    TempDirTest::TearDown();
  }

  // Runs the program file, so that Linux refuses to open it for writing.
  void start_program() {
    char arg0[] = "prog";
    char arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    ASSERT_EQ(posix_spawn(&pid_, program_.c_str(), nullptr, nullptr, argv, environ), 0);
    for (int i = 0; i < 200; ++i) {
      const int fd = ::open(program_.c_str(), O_RDWR);
      if (fd < 0 && errno == ETXTBSY) return;
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the program file never became busy";
  }

  void stop_program() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // The names in the directory besides the program file: the copies left behind.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir())) {
      const std::string name = entry.path().filename().string();
      if (name != "prog" && name != "prog.orig") names.push_back(entry.path().filename().string());
    }
    return names;
  }

  struct stat stat_of() const {
    struct stat st {};
    EXPECT_EQ(stat(program_.c_str(), &st), 0);
    return st;
  }

  void open_program(dos::UntypedFile& f) {
    dos::assign_host_path(f, program_);
    dos::reset(f, 1);
    ASSERT_EQ(dos::io_result(), 0);
  }

  static void write_at(dos::UntypedFile& f, std::int32_t pos, const std::string& bytes,
                       std::size_t& moved) {
    dos::seek(f, pos);
    dos::block_write(f, bytes.data(), bytes.size(), moved);
  }

  std::string program_;
  std::string original_;
  pid_t pid_ = 0;
};

// The copy is made at the open, to prove it can be: without a name where the file system
// allows it, so that no kill leaves it behind; else under a name that carries the process
// id, by which a later viewer tells a copy whose owner is gone. The installed file keeps
// the program's mode bits, the set-user-ID bit among them.
TEST_F(DosOwnFileTest, FirstWriteGoesToACopyThatTheCloseInstalls) {
  struct Case {
    bool unnamed;
    unsigned mode;
    const char* mode_text;
  };
  for (const Case& c : {Case{true, 0750, "0750"}, Case{false, 0750, "0750"},
                        Case{true, 04755, "04755"}}) {
    const bool unnamed = c.unnamed;
    SCOPED_TRACE(std::string(unnamed ? "unnamed copy" : "named copy") + ", mode " +
                 c.mode_text);
    test_seams::set_unnamed_copies(unnamed);
    fs::copy_file(program_ + ".orig", program_, fs::copy_options::overwrite_existing);
    fs::permissions(program_, static_cast<fs::perms>(c.mode));
    start_program();
    const struct stat before = stat_of();
    dos::UntypedFile f;
    open_program(f);
    const std::vector<std::string> copies = leftovers();
    if (unnamed) {
      EXPECT_TRUE(copies.empty());
    } else {
      ASSERT_EQ(copies.size(), 1u);
      const std::string prefix = ".prog.update-" + std::to_string(getpid()) + "-";
      EXPECT_EQ(copies[0].rfind(prefix, 0), 0u) << copies[0];
    }

    std::string head(4, '\0');
    std::size_t moved = 0;
    dos::block_read(f, head.data(), 4, moved);
    EXPECT_EQ(head, original_.substr(0, 4));

    write_at(f, 1000, "NEWDOC", moved);
    EXPECT_EQ(moved, 6u);
    std::string back(6, '\0');
    dos::seek(f, 1000);
    dos::block_read(f, back.data(), 6, moved);
    EXPECT_EQ(back, "NEWDOC");  // reads follow the copy now
    EXPECT_EQ(read_file(program_), original_);  // the program file is untouched until the close

    dos::close(f);
    ASSERT_EQ(dos::io_result(), 0);
    std::string expected = original_;
    expected.replace(1000, 6, "NEWDOC");
    EXPECT_EQ(read_file(program_), expected);
    const struct stat after = stat_of();
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_TRUE(leftovers().empty());
    stop_program();
  }
}

// A power cut after the update must find the new program file whole: the copy is flushed
// once its mode and time are the ones it is installed with, and after the rename the
// directory that names it.
TEST_F(DosOwnFileTest, CopyIsFlushedAsInstalledThenItsDirectory) {
  constexpr std::uint32_t JANUARY_1988 = std::uint32_t{(8 << 9) | (1 << 5) | 1} << 16;
  const std::string dir_path = fs::canonical(dir()).string();
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed copy" : "named copy");
    test_seams::set_unnamed_copies(unnamed);
    fs::copy_file(program_ + ".orig", program_, fs::copy_options::overwrite_existing);
    fs::permissions(program_, static_cast<fs::perms>(0751));
    start_program();
    test_seams::take_synced_files();
    dos::UntypedFile f;
    open_program(f);
    std::size_t moved = 0;
    write_at(f, 1000, "NEWDOC", moved);
    dos::set_ftime(f, JANUARY_1988);
    dos::close(f);
    ASSERT_EQ(dos::io_result(), 0);

    const std::vector<test_seams::SyncedFile> synced = test_seams::take_synced_files();
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].path.rfind(dir_path + "/", 0), 0u) << synced[0].path;
    EXPECT_NE(synced[0].path, program_);
    EXPECT_EQ(synced[0].mode, 0751u);
    EXPECT_EQ(synced[0].modified_s, stat_of().st_mtim.tv_sec);
    EXPECT_LT(stat_of().st_mtim.tv_sec, 600'000'000);  // 1988, not the time of the update
    EXPECT_EQ(synced[1].path, dir_path);
    stop_program();
  }
}

// Once the rename has put the new program file in place, a directory flush that fails
// does not make the update a failed one: the file stays installed, and the end texts hold
// a warning.
TEST_F(DosOwnFileTest, FailingDirectoryFlushAfterTheRenameIsAWarning) {
  start_program();
  test_seams::set_directory_sync_error(dos::GENERAL_FAILURE);
  dos::UntypedFile f;
  open_program(f);
  std::size_t moved = 0;
  write_at(f, 1000, "NEWDOC", moved);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  std::string expected = original_;
  expected.replace(1000, 6, "NEWDOC");
  EXPECT_EQ(read_file(program_), expected);
  const std::vector<std::string> texts = test_seams::take_end_texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Warning: the program file was updated, but its directory", 0), 0u)
      << texts[0];
  EXPECT_TRUE(leftovers().empty());
}

// A name that someone else takes for the copy before it is named is passed over: the copy
// gets another, and the file put there keeps its bytes.
TEST_F(DosOwnFileTest, NameTakenForTheCopyIsPassedOver) {
  start_program();
  std::string planted;
  test_seams::set_before_create([&](const std::string& host_path) {
    if (!planted.empty() || fs::path(host_path).filename().string().rfind(".prog.update-", 0) != 0)
      return;
    planted = host_path;
    dos_test::write_file(planted, "someone else's");
  });
  dos::UntypedFile f;
  open_program(f);
  std::size_t moved = 0;
  write_at(f, 1000, "NEWDOC", moved);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  ASSERT_FALSE(planted.empty());
  EXPECT_EQ(read_file(planted), "someone else's");
  std::string expected = original_;
  expected.replace(1000, 6, "NEWDOC");
  EXPECT_EQ(read_file(program_), expected);
}

// Only a taken name makes the copy try another: any other failure to name it (here its
// directory gone from under it) is the close's answer at the first try.
TEST_F(DosOwnFileTest, OnlyATakenNameIsTriedAgain) {
  start_program();
  const std::string moved_dir = dir().string() + "-moved";
  int tries = 0;
  test_seams::set_before_create([&](const std::string& host_path) {
    if (fs::path(host_path).filename().string().rfind(".prog.update-", 0) != 0) return;
    if (++tries == 1) fs::rename(dir(), moved_dir);
  });
  dos::UntypedFile f;
  open_program(f);
  std::size_t moved = 0;
  write_at(f, 1000, "NEWDOC", moved);
  dos::close(f);
  const int result = dos::io_result();
  fs::rename(moved_dir, dir());
  EXPECT_NE(result, 0);
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(read_file(program_), original_);
  EXPECT_TRUE(leftovers().empty());
}

// The names a later start removes beside the program file: exactly the names that copies
// and aside files are made with, in any process id that no longer runs; nothing that only
// begins like one, and no process id out of range (which must not overflow).
TEST_F(DosOwnFileTest, StaleCopiesAreRemovedByTheirExactNamesOnly) {
  const std::string pid = std::to_string(getpid());
  const std::string prefix = ".prog.update-";
  struct Case {
    std::string name;
    bool removed;
  } const cases[] = {
      {prefix + pid + "-a1B2c3", true},         // named at its creation
      {prefix + pid + "-7", true},              // named at its close
      {prefix + pid + "-old-3", true},          // a program file put aside on Windows
      {prefix + pid + "-0123456789ab", true},   // a copy made on Windows
      {prefix + "Xy12ab", true},                // an earlier release's copy
      {prefix + pid + "-mydata.txt", false},
      {prefix + pid + "-", false},
      {prefix + pid + "-old-", false},
      {prefix + pid + "-a1b2c3.bak", false},
      {prefix + "-7", false},
      {prefix + "0-7", false},
      {prefix + "99999999999-x", false},
      {prefix + "99999999999-7", false},
      {prefix + "+12-7", false},
      {".PROG.update-" + pid + "-7", false},  // another program's: names differ in case here
      {"prog.update-" + pid + "-7", false},
  };
  for (const Case& c : cases) dos_test::write_file(dir() / c.name, "x");
  dos::remove_stale_program_copies(program_);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir() / c.name), !c.removed) << c.name;
}

TEST_F(DosOwnFileTest, CloseWithoutWriteLeavesTheProgramFileAsItWas) {
  start_program();
  const struct stat before = stat_of();
  dos::UntypedFile f;
  open_program(f);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), 0);
  const struct stat after = stat_of();
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(read_file(program_), original_);
  EXPECT_TRUE(leftovers().empty());
}

// A copy named with this process's id is an earlier process's that had the same id (process
// ids come round again, under wine at once): it goes unless someone holds it.
TEST_F(DosOwnFileTest, CopiesInThisProcesssOwnIdGoUnlessHeld) {
  const std::string prefix = ".prog.update-" + std::to_string(getpid()) + "-";
  for (const std::string name : {"a1b2c3", "d4e5f6"}) {
    dos_test::write_file(dir() / (prefix + name), "partial copy");
  }
  const int held = ::open((dir() / (prefix + "d4e5f6")).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  dos::remove_stale_program_copies(program_);
  ::close(held);
  EXPECT_EQ(leftovers(), std::vector<std::string>{prefix + "d4e5f6"});
}

// A leftover goes only where its owner is gone: one named with the id of a process that
// runs stays though nobody holds it (that process may not have locked it yet), one of a
// process that ended goes, and the copy this process makes is kept by its lock alone.
TEST_F(DosOwnFileTest, StaleCopiesGoOnlyWhenTheirOwnerIsGone) {
  start_program();  // a process that runs
  pid_t ended = 0;
  char arg0[] = "true";
  char* argv[] = {arg0, nullptr};
  ASSERT_EQ(posix_spawn(&ended, "/bin/true", nullptr, nullptr, argv, environ), 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string running_copy = ".prog.update-" + std::to_string(pid_) + "-abc123";
  const std::string ended_copy = ".prog.update-" + std::to_string(ended) + "-abc123";
  dos_test::write_file(dir() / running_copy, "partial copy");
  dos_test::write_file(dir() / ended_copy, "partial copy");
  test_seams::set_unnamed_copies(false);
  const host::Answer<host::PrivateCopy> own =
      host::make_private_copy(dir().string(), ".prog.update-" + std::to_string(getpid()) + "-");
  ASSERT_EQ(own.error, 0);
  dos::remove_stale_program_copies(program_);
  std::vector<std::string> expected = {running_copy, fs::path(own.value.name).filename()};
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left = leftovers();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  host::close_file(own.value.fd);
  host::remove_name(own.value.name);
}

// An end with an exit code (a short write, a run-time error, a break) installs nothing.
TEST_F(DosOwnFileTest, EndWithoutCloseDeletesTheCopy) {
  start_program();
  const struct stat before = stat_of();
  test_seams::set_halt_throws(true);
  dos::UntypedFile f;
  open_program(f);
  std::size_t moved = 0;
  write_at(f, 10, "PARTIAL", moved);
  EXPECT_THROW(platform::halt(7), test_seams::ProgramExit);
  EXPECT_TRUE(leftovers().empty());
  EXPECT_EQ(read_file(program_), original_);
  EXPECT_EQ(stat_of().st_ino, before.st_ino);
}

// A disk that fills while the program's bytes are copied makes the first write short,
// and the incomplete copy is never installed, not even by a close.
TEST_F(DosOwnFileTest, DiskFullWhileCopyingIsAShortWrite) {
  start_program();
  dos::UntypedFile f;
  open_program(f);
  test_seams::set_disk_space(static_cast<std::int64_t>(original_.size() / 2));
  std::size_t moved = 99;
  write_at(f, 10, "DATA", moved);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(test_seams::peek_io_result(), 0);
  dos::close(f);
  EXPECT_EQ(dos::io_result(), dos::DISK_WRITE_ERROR);
  EXPECT_EQ(read_file(program_), original_);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DosOwnFileTest, OpenFailsWhereNoCopyCanBeMade) {
  start_program();
  fs::permissions(program_, static_cast<fs::perms>(0555));
  dos::UntypedFile f;
  dos::assign_host_path(f, program_);
  dos::reset(f, 1);
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
  EXPECT_FALSE(common::can_open_read_write(program_));
  EXPECT_TRUE(leftovers().empty());

  fs::permissions(program_, static_cast<fs::perms>(0755));
  fs::permissions(dir(), static_cast<fs::perms>(0555));
  if (access(dir().c_str(), W_OK) == 0) GTEST_SKIP() << "root writes into any directory";
  dos::reset(f, 1);
  EXPECT_EQ(dos::io_result(), dos::ACCESS_DENIED);
  EXPECT_FALSE(common::can_open_read_write(program_));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DosOwnFileTest, FileofMakesNoCopy) {
  start_program();
  EXPECT_TRUE(common::can_open_read_write(program_));
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
