// The host side of the DOS files: system calls on files and directories, each answering a
// DOS error code through the one table below.
#include "platform/dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_paths.h"
#include "platform/pc/file_seams.h"
#include "platform/pc/process_guard.h"
#include "platform/testing/seams.h"

namespace host {

namespace {

// DOS error codes that the table gives.
using dos::ACCESS_DENIED;
using dos::DISK_WRITE_ERROR;
using dos::FILE_NOT_FOUND;
using dos::GENERAL_FAILURE;
using dos::NOT_SAME_DEVICE;
using dos::PATH_NOT_FOUND;
using dos::TOO_MANY_OPEN_FILES;
using dos::WRITE_PROTECTED;

// What a test put between the files and the disk (platform/testing/seams.h): the seams of
// every host (platform/pc/file_seams.h), and the file system without unnamed files. The
// programs never set one: their writes, copies and flushes go to the disk as it is.
namespace file_seams = platform::file_seams;
bool unnamed_copies_allowed = true;

}  // namespace
namespace {

// The last host error that a call turned into a DOS code, for the line that says why.
struct TranslatedError {
  int dos_code = 0;
  std::string text;
};
TranslatedError last_translated;

void note_error(int dos_code, std::string text) { last_translated = {dos_code, std::move(text)}; }

int dos_code_of(int err, const std::string& path) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT: {
      struct stat st {};
      const std::string dir = directory_of(path);
      return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FILE_NOT_FOUND
                                                                 : PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
      return PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY:
    case ELOOP:  // a create met a symbolic link
    case ENXIO:  // a FIFO or device
    case EBUSY:
    case EINVAL:
      return ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return TOO_MANY_OPEN_FILES;
    case EROFS:
      return WRITE_PROTECTED;
    case EXDEV:
      return NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EPIPE:  // the reader of a pipe is gone: the bytes cannot be written
      return DISK_WRITE_ERROR;
    case EIO:
    default:
      return GENERAL_FAILURE;
  }
}

// A name that is no regular file is refused as DOS refuses a directory.
int refuse_not_regular(const FileInfo& info) {
  note_error(ACCESS_DENIED, info.directory ? std::strerror(EISDIR) : "not a regular file");
  return ACCESS_DENIED;
}

}  // namespace

int dos_error(int err, const std::string& path) {
  const int code = dos_code_of(err, path);
  if (code != 0) note_error(code, std::strerror(err));
  return code;
}

std::string take_error_text(int dos_code) {
  TranslatedError taken = std::move(last_translated);
  last_translated = {};
  return taken.dos_code == dos_code && dos_code != 0 ? taken.text : std::string();
}

namespace {

bool disk_full(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

FileInfo info_from(const struct stat& st) {
  FileInfo info;
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.symlink = S_ISLNK(st.st_mode);
  info.any_write_bit = (st.st_mode & 0222) != 0;
  info.mode = st.st_mode;
  info.uid = st.st_uid;
  info.gid = st.st_gid;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.size = static_cast<std::int64_t>(st.st_size);
  info.modified = st.st_mtim;
  return info;
}

// The descriptor's path as the kernel names it, for the record of flushes.
std::string path_of(int fd) { return link_target("/proc/self/fd/" + std::to_string(fd)); }

// A flush that worked, for a test that reads the flushes back: the path and what the
// flushed inode held then.
void note_synced(int fd) {
  if (!file_seams::syncs_recorded()) return;
  struct stat st {};
  fstat(fd, &st);
  file_seams::note_synced({path_of(fd), static_cast<unsigned>(st.st_mode & 07777),
                           static_cast<std::int64_t>(st.st_mtim.tv_sec)});
}

// What the call now made meets, as a test set it: 0 (nothing), or the errno it fails with.
// A short transfer answers SHORT_TRANSFER to the reads and writes, and nothing to the rest.
constexpr int SHORT_TRANSFER = -1;
int injected_fault(bool transfers = false) {
  const std::optional<test_seams::Fault> fault = file_seams::next_call_fault(transfers);
  if (!fault) return 0;
  switch (*fault) {
    case test_seams::Fault::disk_full:
      return ENOSPC;
    case test_seams::Fault::io_error:
      return EIO;
    case test_seams::Fault::short_transfer:
      return transfers ? SHORT_TRANSFER : 0;
  }
  return 0;
}

// A test may hold a call here, as a slow disk would.
void before_file_call(std::string_view call) {
  if (const file_seams::State* seam = file_seams::state();
      seam != nullptr && seam->before_file_call) {
    seam->before_file_call(call);
  }
}

// The moment between a check of a name and the create that makes it, where a test puts
// what another user could.
void before_create(const std::string& path) { file_seams::before_create(path); }

// A new descriptor of a created file, checked to be a regular file.
Answer<Opened> created(int fd, const std::string& path) {
  if (fd < 0) return {{}, dos_error(errno, path)};
  const Answer<FileInfo> opened = info_of(fd);
  if (opened.error != 0 || !opened.value.regular) {
    ::close(fd);
    return {{}, opened.error != 0 ? opened.error : refuse_not_regular(opened.value)};
  }
  return {{fd, opened.value, false}, 0};
}

}  // namespace

Answer<FileInfo> info_of(const std::string& path, bool follow_links) {
  if (const int fault = injected_fault(); fault != 0) return {{}, dos_error(fault, path)};
  struct stat st {};
  const int rc = follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (rc != 0) return {{}, dos_error(errno, path)};
  return {info_from(st), 0};
}

Answer<FileInfo> info_of(int fd) {
  if (const int fault = injected_fault(); fault != 0) return {{}, dos_error(fault, {})};
  struct stat st {};
  if (fstat(fd, &st) != 0) return {{}, dos_error(errno, {})};
  return {info_from(st), 0};
}

Answer<std::vector<std::string>> names_in(const std::string& dir) {
  if (const int fault = injected_fault(); fault != 0) return {{}, dos_error(fault, dir)};
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {{}, dos_error(errno, dir)};
  Answer<std::vector<std::string>> names;
  while (const dirent* entry = readdir(d)) {
    const std::string name(entry->d_name);
    if (name != "." && name != "..") names.value.push_back(name);
  }
  closedir(d);
  return names;
}

Answer<Opened> open_existing(const std::string& path, bool for_writing) {
  Answer<Opened> answer;
  // Looked at before the open, so that a FIFO or a device is never opened at all.
  const Answer<FileInfo> before = info_of(path);
  if (before.error != 0) return {{}, before.error};
  if (!before.value.regular) return {{}, refuse_not_regular(before.value)};
  file_seams::before_open(path);
  if (const int fault = injected_fault(); fault != 0) return {{}, dos_error(fault, path)};
  const int fd = ::open(path.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    answer.value.running_program = for_writing && errno == ETXTBSY;
    answer.value.info = before.value;
    answer.error = dos_error(errno, path);
    return answer;
  }
  const Answer<FileInfo> opened = info_of(fd);
  if (opened.error != 0 || !opened.value.regular) {
    ::close(fd);
    return {{}, opened.error != 0 ? opened.error : refuse_not_regular(opened.value)};
  }
  answer.value.fd = fd;
  answer.value.info = opened.value;
  return answer;
}

namespace {

// A create's last steps: the gap before it (where a test takes the name as another user
// could), an injected fault, then the open, which never follows a link.
Answer<Opened> open_to_create(const std::string& path, bool for_reading_too, int how) {
  before_create(path);
  if (const int fault = injected_fault(); fault != 0) return {{}, dos_error(fault, path)};
  return created(::open(path.c_str(),
                        (for_reading_too ? O_RDWR : O_WRONLY) | O_CREAT | how | O_NOFOLLOW |
                            O_NONBLOCK | O_CLOEXEC,
                        0666),
                 path);
}

}  // namespace

Answer<Opened> create_or_truncate(const std::string& path, bool for_reading_too) {
  const Answer<FileInfo> there = info_of(path, false);
  if (there.error == 0 && !there.value.regular && !there.value.symlink)
    return {{}, refuse_not_regular(there.value)};  // a directory, FIFO or device
  if (there.error == 0 && (!there.value.regular || !there.value.any_write_bit)) {
    note_error(ACCESS_DENIED, there.value.symlink ? std::strerror(ELOOP) : std::strerror(EACCES));
    return {{}, ACCESS_DENIED};  // a link or a read-only file
  }
  // O_NOFOLLOW: a link put there since the look is refused too (ELOOP).
  return open_to_create(path, for_reading_too, O_TRUNC);
}

Answer<Opened> create_new(const std::string& path, bool for_reading_too) {
  // O_EXCL fails on any name there, a dangling link too, and never follows a link.
  return open_to_create(path, for_reading_too, O_EXCL);
}

// A close that fails has still let the descriptor go.
int close_file(int fd) {
  const int fault = injected_fault();
  if (::close(fd) != 0) return dos_error(errno, {});
  return fault != 0 ? dos_error(fault, {}) : 0;
}

Answer<int> duplicate_stream(int stream_fd) {
  // A stream that was closed at the start is the null device: nothing would arrive.
  if (platform::standard_stream_was_closed(stream_fd)) return {-1, dos::INVALID_HANDLE};
  if (const int fault = injected_fault(); fault != 0) return {-1, dos_error(fault, {})};
  Answer<int> dup;
  dup.value = fcntl(stream_fd, F_DUPFD_CLOEXEC, 0);
  if (dup.value < 0) dup.error = dos_error(errno, {});
  return dup;
}

Answer<std::size_t> read_stream(int fd, void* data, std::size_t size, void (*on_interrupt)()) {
  char* bytes = static_cast<char*>(data);
  Answer<std::size_t> done;
  const int fault = injected_fault(true);
  if (fault > 0) return {0, dos_error(fault, {})};
  if (fault == SHORT_TRANSFER) size /= 2;
  while (done.value < size) {
    const ssize_t n = ::read(fd, bytes + done.value, size - done.value);
    if (n < 0) {
      if (errno == EINTR) {
        on_interrupt();
        continue;
      }
      done.error = dos_error(errno, {});
      break;
    }
    if (n == 0) break;
    done.value += static_cast<std::size_t>(n);
  }
  return done;
}

Answer<std::size_t> write_stream(int fd, const void* data, std::size_t size,
                                 void (*on_interrupt)()) {
  const char* bytes = static_cast<const char*>(data);
  Answer<std::size_t> done;
  const int fault = injected_fault(true);
  if (fault == ENOSPC) return done;
  if (fault > 0) return {0, dos_error(fault, {})};
  if (fault == SHORT_TRANSFER) size /= 2;
  while (done.value < size) {
    const ssize_t n = ::write(fd, bytes + done.value, size - done.value);
    if (n < 0) {
      if (errno == EINTR) {
        on_interrupt();
        continue;
      }
      if (!disk_full(errno)) done.error = dos_error(errno, {});
      else note_error(DISK_WRITE_ERROR, std::strerror(errno));
      break;
    }
    done.value += static_cast<std::size_t>(n);
  }
  return done;
}

Answer<std::size_t> read_at(int fd, void* data, std::size_t size, std::int64_t offset) {
  before_file_call("read_at");
  char* bytes = static_cast<char*>(data);
  Answer<std::size_t> done;
  const int fault = injected_fault(true);
  if (fault > 0) return {0, dos_error(fault, {})};
  if (fault == SHORT_TRANSFER) size /= 2;
  while (done.value < size) {
    const ssize_t n = pread(fd, bytes + done.value, size - done.value,
                            static_cast<off_t>(offset) + static_cast<off_t>(done.value));
    if (n < 0) {
      if (errno == EINTR) continue;
      done.error = dos_error(errno, {});
      break;
    }
    if (n == 0) break;
    done.value += static_cast<std::size_t>(n);
  }
  return done;
}

Answer<std::size_t> write_at(int fd, const void* data, std::size_t size, std::int64_t offset) {
  before_file_call("write_at");
  const char* bytes = static_cast<const char*>(data);
  Answer<std::size_t> done;
  const int fault = injected_fault(true);
  if (fault == ENOSPC) return done;  // a full disk: nothing goes, and no error
  if (fault > 0) return {0, dos_error(fault, {})};
  if (fault == SHORT_TRANSFER) size /= 2;
  while (done.value < size) {
    std::size_t chunk = size - done.value;
    file_seams::State* seam = file_seams::state();
    const bool limited = seam != nullptr && seam->disk_space_left >= 0;
    if (limited) {
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(seam->disk_space_left));
      if (chunk == 0) {
        note_error(DISK_WRITE_ERROR, std::strerror(ENOSPC));
        break;
      }
    }
    const ssize_t n = pwrite(fd, bytes + done.value, chunk,
                             static_cast<off_t>(offset) + static_cast<off_t>(done.value));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!disk_full(errno)) done.error = dos_error(errno, {});
      else note_error(DISK_WRITE_ERROR, std::strerror(errno));
      break;
    }
    if (n == 0) break;
    done.value += static_cast<std::size_t>(n);
    if (limited) seam->disk_space_left -= n;
  }
  return done;
}

Answer<Copied> copy_all(int from_fd, int to_fd) {
  before_file_call("copy_all");
  constexpr std::size_t PIECE_BYTES = 1 << 20;
  Answer<Copied> done;
  std::int64_t offset = 0;
  const int fault = injected_fault(true);
  if (fault == ENOSPC || fault == SHORT_TRANSFER) return done;  // not whole
  if (fault > 0) return {{}, dos_error(fault, {})};
  // A test's disk limit and faults are kept by write_at alone.
  const file_seams::State* seam = file_seams::state();
  bool in_kernel = seam == nullptr || (seam->disk_space_left < 0 && !seam->counting_calls);
  while (in_kernel) {
    loff_t from = offset;
    loff_t to = offset;
    const ssize_t n = copy_file_range(from_fd, &from, to_fd, &to, PIECE_BYTES, 0);
    if (n > 0) {
      offset += n;
      continue;
    }
    if (n == 0) {
      done.value = {offset, true};
      return done;
    }
    if (errno == EINTR) continue;
    if (disk_full(errno)) {
      note_error(DISK_WRITE_ERROR, std::strerror(errno));
      done.value = {offset, false};
      return done;
    }
    // Files the kernel cannot copy between: the reads and writes below take over.
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
      done.error = dos_error(errno, {});
      done.value.bytes = offset;
      return done;
    }
    in_kernel = false;
  }
  std::vector<char> piece(PIECE_BYTES);
  for (;;) {
    const Answer<std::size_t> got = read_at(from_fd, piece.data(), piece.size(), offset);
    if (got.error != 0) {
      done.error = got.error;
      break;
    }
    if (got.value == 0) {
      done.value.whole = true;
      break;
    }
    const Answer<std::size_t> put = write_at(to_fd, piece.data(), got.value, offset);
    offset += static_cast<std::int64_t>(put.value);
    if (put.error != 0) done.error = put.error;
    if (put.error != 0 || put.value < got.value) break;
  }
  done.value.bytes = offset;
  return done;
}

int sync_file(int fd) {
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, {});
  if (fsync(fd) != 0) return dos_error(errno, {});
  note_synced(fd);
  return 0;
}

int sync_directory(const std::string& dir) {
  if (const file_seams::State* seam = file_seams::state();
      seam != nullptr && seam->directory_sync_error != 0) {
    return seam->directory_sync_error;
  }
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, dir);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dos_error(errno, dir);
  const int synced = fsync(fd);
  const int err = errno;
  if (synced == 0) note_synced(fd);
  ::close(fd);
  // A file system that cannot flush a directory has nothing to flush.
  if (synced != 0 && err != EINVAL) return dos_error(err, dir);
  return 0;
}

int set_modified(int fd, const timespec& when) {
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, {});
  const std::array<timespec, 2> times{timespec{0, UTIME_OMIT}, when};
  return futimens(fd, times.data()) == 0 ? 0 : dos_error(errno, {});
}

int copy_owner_and_mode(int fd, const FileInfo& from) {
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, {});
  // The owner first: a change of owner clears the set-user-ID bits that the mode sets.
  const Answer<FileInfo> now = info_of(fd);
  if (now.error == 0 && (now.value.uid != from.uid || now.value.gid != from.gid)) {
    if (fchown(fd, from.uid, from.gid) != 0) {
      // The group alone, where permitted; where not, the file keeps the group it has.
      [[maybe_unused]] const int group_only = fchown(fd, static_cast<uid_t>(-1), from.gid);
    }
  }
  // The set-ID bits lend the rights of the file's owner and group: they stay only on a
  // file that has the old one's owner and group, as cp -p and install keep them. A failed
  // fchown, or one that a file system took without effect, leaves them off.
  std::uint32_t mode = from.mode & 07777;
  const Answer<FileInfo> owned = info_of(fd);
  if (owned.error != 0 || owned.value.uid != from.uid || owned.value.gid != from.gid) {
    mode &= ~static_cast<std::uint32_t>(S_ISUID | S_ISGID);
  }
  return fchmod(fd, mode) == 0 ? 0 : dos_error(errno, {});
}

int remove_name(const std::string& path) {
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, path);
  return unlink(path.c_str()) == 0 ? 0 : dos_error(errno, path);
}

int rename_no_replace(const std::string& from, const std::string& to) {
  before_file_call("rename_no_replace");
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, from);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return dos_error(err, from);
  // A file system without the no-replace rename: a hard link is refused just the same
  // when the target exists.
  if (link(from.c_str(), to.c_str()) != 0) return dos_error(errno, errno == EEXIST ? to : from);
  if (unlink(from.c_str()) != 0) {
    const int unlink_err = errno;
    unlink(to.c_str());
    return dos_error(unlink_err, from);
  }
  return 0;
}

int rename_over(const std::string& from, const std::string& to) {
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, from);
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : dos_error(errno, from);
}

// One rename: the program's name never stands empty, and the running program keeps its
// file under no name until it ends.
int put_in_place(PrivateCopy& copy, const std::string& program_path, const std::string&) {
  return rename_over(copy.name, program_path);
}

Answer<PrivateCopy> make_private_copy(const std::string& dir, const std::string& name_prefix) {
  Answer<PrivateCopy> copy;
  if (const int fault = injected_fault(); fault != 0) return {{}, dos_error(fault, dir + "/")};
  int fd = -1;
  if (unnamed_copies_allowed) fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // EOPNOTSUPP and EISDIR (an older kernel) tell a file system without unnamed files.
  if (fd < 0 && unnamed_copies_allowed && errno != EOPNOTSUPP && errno != EISDIR) {
    return {{}, dos_error(errno, dir + "/")};
  }
  if (fd < 0) {
    std::string name = dir + "/" + name_prefix + "XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {{}, dos_error(errno, name)};
    copy.value.name = name;
  }
  // Held until the process ends: the mark of a copy whose owner still runs.
  flock(fd, LOCK_EX | LOCK_NB);
  copy.value.fd = fd;
  return copy;
}

Answer<bool> name_private_copy(int fd, const std::string& path) {
  before_create(path);
  if (const int fault = injected_fault(); fault != 0) return {false, dos_error(fault, path)};
  // linkat never replaces a name and never follows a link at the new name.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return {errno == EEXIST, dos_error(errno, path)};
  }
  return {};
}

int may_write_in(const std::string& dir) {
  if (const int fault = injected_fault(); fault != 0) return dos_error(fault, dir);
  return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0
                                                                         : dos_error(errno, dir);
}

bool remove_if_unlocked(const std::string& path) {
  if (injected_fault() != 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool removed = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    removed = unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

bool process_exists(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

pid_t current_process_id() { return getpid(); }

std::string link_target(const std::string& path) {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace host

void test_seams::set_unnamed_copies(bool allowed) { host::unnamed_copies_allowed = allowed; }
