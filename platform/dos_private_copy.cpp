// The running program's own file. Linux will not open a running executable for writing,
// so it is opened for reading, and a private copy beside it (".<name>.update-XXXXXX")
// takes the program's bytes at the first write and every write after it. Only the explicit
// close puts the copy in place, atomically; every other end deletes it, so the program
// file is never left half written.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <set>

#include "platform/dos_files_internal.h"
#include "platform/program.h"

namespace dos {

namespace {

// The open files whose copies are not yet installed or deleted.
std::set<OpenFile*> live_copies;
bool end_hook_registered = false;

// Every end of the program but the explicit close deletes the copies.
void discard_all_copies() {
  end_hook_registered = false;
  const std::set<OpenFile*> files = live_copies;
  for (OpenFile* file : files) discard_copy(*file);
}

void watch_copy(OpenFile& file) {
  live_copies.insert(&file);
  if (!end_hook_registered) {
    end_hook_registered = true;
    platform::add_end_hook(discard_all_copies);
  }
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int open_busy_program(OpenFile& file, const std::string& host_path, const struct stat& st) {
  struct stat opened {};
  if (const int error = open_existing(host_path, false, file.fd, opened); error != 0) return error;
  if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    return ACCESS_DENIED;  // replaced between the two opens
  }
  file.busy_program = true;
  file.program_stat = opened;
  const std::string dir = directory_of(host_path);

  if (file.probe_only) {
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ACCESS_DENIED;
    return 0;
  }

  std::string name = dir + "/." + base_name_of(host_path) + ".update-XXXXXX";
  const int copy_fd = mkostemp(name.data(), O_CLOEXEC);
  if (copy_fd < 0) return ACCESS_DENIED;  // no copy can be made there
  file.copy_fd = copy_fd;
  file.copy_path = name;
  watch_copy(file);
  return 0;
}

int switch_to_copy(OpenFile& file) {
  std::array<char, 64 * 1024> chunk;
  std::int64_t offset = 0;
  for (;;) {
    int err = 0;
    const std::size_t got = host_read(file.fd, chunk.data(), chunk.size(), offset, err);
    if (err != 0) return error_from_errno(err, file.host_path);
    if (got == 0) break;
    const std::size_t put = host_write(file.copy_fd, chunk.data(), got, offset, err);
    if (put < got) {
      if (err == ENOSPC || err == EDQUOT || err == EFBIG) {
        // A disk that fills while the copy is made: the write comes up short, and the
        // incomplete copy can never be installed.
        file.copy_failed = true;
        return -1;
      }
      return error_from_errno(err, file.copy_path);
    }
    offset += static_cast<std::int64_t>(got);
  }
  file.switched = true;
  return 0;
}

int finish_busy_program(OpenFile& file) {
  if (!file.switched) {
    // Nothing written (or the copy never became whole): the program file stays as it is.
    const bool failed = file.copy_failed;
    discard_copy(file);
    if (failed) return DISK_WRITE_ERROR;
    if (file.time_set) {
      const std::array<timespec, 2> times{timespec{0, UTIME_OMIT}, file.set_time};
      if (futimens(file.fd, times.data()) != 0) return 0;  // the date is not the I/O result
    }
    return 0;
  }

  const int fd = file.copy_fd;
  const struct stat& st = file.program_stat;
  int err = 0;
  if (fsync(fd) != 0) err = errno;
  if (err == 0) {
    // The owner first: a change of owner clears the set-user-ID bits that the mode sets.
    struct stat copy_stat {};
    if (fstat(fd, &copy_stat) == 0 &&
        (copy_stat.st_uid != st.st_uid || copy_stat.st_gid != st.st_gid)) {
      if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        fchown(fd, static_cast<uid_t>(-1), st.st_gid);  // the group alone, where permitted
      }
    }
    if (fchmod(fd, st.st_mode & 07777) != 0) err = errno;
  }
  if (err == 0 && file.time_set) {
    const std::array<timespec, 2> times{timespec{0, UTIME_OMIT}, file.set_time};
    futimens(fd, times.data());
  }
  if (err == 0 && ::rename(file.copy_path.c_str(), file.host_path.c_str()) != 0) err = errno;
  if (err != 0) {
    const std::string path = file.copy_path;
    discard_copy(file);
    return error_from_errno(err, path);
  }

  // Installed: the copy's name is gone, only its descriptor remains.
  live_copies.erase(&file);
  file.copy_path.clear();
  ::close(file.copy_fd);
  file.copy_fd = -1;
  file.switched = false;
  const std::string dir = directory_of(file.host_path);
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    const int synced = fsync(dir_fd);
    const int sync_err = errno;
    ::close(dir_fd);
    if (synced != 0 && sync_err != EINVAL) return error_from_errno(sync_err, dir);
  }
  return 0;
}

void discard_copy(OpenFile& file) {
  live_copies.erase(&file);
  if (!file.copy_path.empty()) unlink(file.copy_path.c_str());
  file.copy_path.clear();
  if (file.copy_fd >= 0) ::close(file.copy_fd);
  file.copy_fd = -1;
  if (file.switched) {
    // The copy is gone: what was written through it is lost, and nothing can be installed.
    file.switched = false;
    file.copy_failed = true;
  }
}

}  // namespace dos
