// Sparse files of 2 GiB and more, for the tests of files past what a 32-bit position holds.
//
// Reading the holes of such a file costs a disk file system a page of zeros filled for each
// 4 KiB (7.6 s for 2 GiB on ext4 here) and a memory file system next to nothing (0.2 s):
// where /dev/shm is one, the file is made in a folder of its own there and the name given
// becomes a symbolic link to it. Elsewhere the file is made under the name itself. What the
// programs read is the same either way.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace sparse_file {

class SparseFile {
 public:
  // PATH made a file of SIZE bytes, all holes; fd() is open on it for writing (-1 on failure).
  SparseFile(const std::string& path, off_t size) {
    std::string where = path;
    struct statfs fs {};
    if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
      std::string pattern = "/dev/shm/sparse-XXXXXX";
      if (mkdtemp(pattern.data()) != nullptr) {
        memory_dir_ = pattern;
        where = memory_dir_ + "/" + std::filesystem::path(path).filename().string();
      }
    }
    fd_ = ::open(where.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ >= 0 && (ftruncate(fd_, size) != 0 ||
                     (where != path && symlink(where.c_str(), path.c_str()) != 0))) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~SparseFile() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    if (!memory_dir_.empty()) std::filesystem::remove_all(memory_dir_, ec);
  }
  SparseFile(const SparseFile&) = delete;
  SparseFile& operator=(const SparseFile&) = delete;

  int fd() const { return fd_; }
  // Closes the descriptor before the file is read.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  std::string memory_dir_;
  int fd_ = -1;
};

}  // namespace sparse_file
