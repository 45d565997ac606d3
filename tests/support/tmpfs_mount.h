// A small tmpfs file system of its own for one test, to fill up and see how the programs
// meet a full disk. The mount lives in a private mount namespace of the test process where
// the kernel allows one, so even a test that crashes leaves no mount behind; it is
// unmounted and its directory removed when the object goes. Mounting needs root (or
// CAP_SYS_ADMIN): where it fails, available() is false and why() says why.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace tmpfs_test {

class TmpfsMount {
 public:
  explicit TmpfsMount(std::uint64_t size_bytes) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tmpfs-full-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      why_ = std::string("no directory to mount on: ") + std::strerror(errno);
      return;
    }
    dir_ = pattern;
    enter_private_namespace();
    const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
             "): the full-disk tests need root or CAP_SYS_ADMIN";
      return;
    }
    mounted_ = true;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool available() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return dir_; }

  // Mounts it again read-only: every write and create fails with EROFS from now on.
  bool make_read_only() {
    return mounted_ && ::mount("tmpfs", dir_.c_str(), "tmpfs",
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

  // The bytes still free.
  std::uint64_t free_bytes() const {
    struct statvfs st {};
    if (statvfs(dir_.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }

  // Takes all free space but about leave_bytes with a filler file; false when it could not.
  bool fill_leaving(std::uint64_t leave_bytes) const {
    const std::uint64_t free = free_bytes();
    if (free <= leave_bytes) return true;
    const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const int rc = posix_fallocate(fd, 0, static_cast<off_t>(free - leave_bytes));
    ::close(fd);
    return rc == 0;
  }

 private:
  // Once per process: a mount namespace of its own whose mounts do not reach the host.
  static void enter_private_namespace() {
    static const bool entered = [] {
      if (::unshare(CLONE_NEWNS) != 0) return false;
      return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    (void)entered;
  }

  std::string dir_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace tmpfs_test
