// DOS files on Linux: binding names, untyped files (open, create, seek, block read and
// write, size, close), erase and rename, the I/O result with its stopping check, and the
// translation of host errors into DOS codes, which happens here and nowhere else.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/console.h"
#include "platform/dos_files_internal.h"
#include "platform/dos_paths.h"
#include "platform/program.h"

namespace dos {

namespace {

int io_result = 0;
std::int64_t disk_space_left = -1;  // negative: no limit

bool has_write_bit(const struct stat& st) { return (st.st_mode & 0222) != 0; }

std::string cut_name(std::string_view name) { return std::string(name.substr(0, MAX_PATH)); }

// The host path an untyped file's name stands for, or the DOS error of the name.
HostName host_name_of(const UntypedFile& f) {
  if (f.host_path) return {0, f.name};
  return map_dos_name(f.name);
}

std::int64_t record_bytes(const UntypedFile& f) { return std::max(f.record_size, 1); }

// Closes without touching the I/O result: an open file opened again is closed first.
void release(UntypedFile& f) {
  if (!f.open) return;
  if (f.open->busy_program) discard_copy(*f.open);
  f.open.reset();
}

}  // namespace

OpenFile::~OpenFile() {
  if (copy_fd >= 0 || !copy_path.empty()) discard_copy(*this);
  if (fd >= 0) ::close(fd);
}

void set_result(int code) { io_result = code; }
bool result_pending() { return io_result != 0; }

int error_from_errno(int err, const std::string& host_path) {
  switch (err) {
    case ENOENT: {
      const std::size_t slash = host_path.find_last_of('/');
      if (slash == std::string::npos) return FILE_NOT_FOUND;
      const std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
      struct stat st {};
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
      return DISK_WRITE_ERROR;
    case EIO:
    default:
      return GENERAL_FAILURE;
  }
}

void set_disk_space_for_tests(std::int64_t bytes) { disk_space_left = bytes; }

std::size_t host_write(int fd, const void* data, std::size_t size, std::int64_t offset, int& err) {
  err = 0;
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    std::size_t chunk = size - done;
    if (disk_space_left >= 0) {
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(disk_space_left));
      if (chunk == 0) {
        err = ENOSPC;
        break;
      }
    }
    const ssize_t n = pwrite(fd, bytes + done, chunk, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      err = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
    if (disk_space_left >= 0) disk_space_left -= n;
  }
  return done;
}

std::size_t host_read(int fd, void* data, std::size_t size, std::int64_t offset, int& err) {
  err = 0;
  char* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int open_existing(const std::string& host_path, bool write, int& fd, struct stat& st,
                  int* open_errno) {
  fd = -1;
  if (open_errno != nullptr) *open_errno = 0;
  // Looked at before the open, so that a FIFO or a device is never opened at all.
  if (stat(host_path.c_str(), &st) != 0) return error_from_errno(errno, host_path);
  if (!S_ISREG(st.st_mode)) return ACCESS_DENIED;
  // The read-only attribute is the absence of write bits; root is refused too.
  if (write && !has_write_bit(st)) return ACCESS_DENIED;
  fd = ::open(host_path.c_str(), (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (open_errno != nullptr) *open_errno = errno;
    return error_from_errno(errno, host_path);
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return ACCESS_DENIED;
  }
  return 0;
}

int create_file(const std::string& host_path, int access, int& fd) {
  fd = -1;
  struct stat st {};
  if (lstat(host_path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return ACCESS_DENIED;  // a link, directory, FIFO or device
    if (!has_write_bit(st)) return ACCESS_DENIED;
  }
  fd = ::open(host_path.c_str(), access | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
              0666);
  if (fd < 0) return error_from_errno(errno, host_path);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return ACCESS_DENIED;
  }
  return 0;
}

void assign(UntypedFile& f, std::string_view name) {
  release(f);
  f.name = cut_name(name);
  f.host_path = false;
  f.assigned = true;
}

void assign(TextFile& f, std::string_view name) {
  f.open.reset();
  f.name = cut_name(name);
  f.assigned = true;
}

void assign_host_path(UntypedFile& f, std::string_view host_path) {
  release(f);
  f.name = std::string(host_path);
  f.host_path = true;
  f.assigned = true;
}

// What an open or a create of f starts with: no result pending, a name bound, any open
// file let go, and the name mapped to a host path. On failure the result is set (or was
// pending already) and the answer's error is not 0.
static HostName host_name_for_open(UntypedFile& f) {
  if (result_pending()) return HostName{peek_io_result(), {}};
  if (!f.assigned) {
    set_result(FILE_NOT_ASSIGNED);
    return HostName{FILE_NOT_ASSIGNED, {}};
  }
  release(f);
  const HostName host = host_name_of(f);
  if (host.error != 0) set_result(host.error);
  return host;
}

void reset(UntypedFile& f, int record_size) {
  const HostName host = host_name_for_open(f);
  if (host.error != 0) return;
  auto file = std::make_shared<OpenFile>();
  file->host_path = host.path;
  file->probe_only = f.probe_only;
  struct stat st {};
  int open_errno = 0;
  int error = open_existing(host.path, true, file->fd, st, &open_errno);
  // Linux will not open a running program for writing: it goes through a private copy.
  if (open_errno == ETXTBSY) error = open_busy_program(*file, host.path, st);
  if (error != 0) return set_result(error);
  f.record_size = record_size;
  f.open = std::move(file);
}

void rewrite(UntypedFile& f, int record_size) {
  const HostName host = host_name_for_open(f);
  if (host.error != 0) return;
  auto file = std::make_shared<OpenFile>();
  file->host_path = host.path;
  if (const int error = create_file(host.path, O_RDWR, file->fd); error != 0) {
    return set_result(error);
  }
  f.record_size = record_size;
  f.open = std::move(file);
}

// DOS takes the position as an unsigned 32-bit count of bytes, so any record number is a
// place; one past the end reads nothing.
void seek(UntypedFile& f, std::int32_t record) {
  if (result_pending()) return;
  if (!f.open || f.open->kind != FileKind::Untyped) return set_result(FILE_NOT_OPEN);
  const std::int64_t bytes = static_cast<std::int64_t>(record) * record_bytes(f);
  f.open->position = bytes & 0xFFFFFFFFLL;
}

void block_read(UntypedFile& f, void* buf, std::size_t count, std::size_t& moved) {
  moved = 0;
  if (result_pending()) return;
  if (!f.open || f.open->kind != FileKind::Untyped) return set_result(FILE_NOT_OPEN);
  OpenFile& file = *f.open;
  const std::size_t record = static_cast<std::size_t>(record_bytes(f));
  int err = 0;
  const std::size_t got = host_read(file.data_fd(), buf, count * record, file.position, err);
  file.position += static_cast<std::int64_t>(got);
  moved = got / record;
  if (err != 0) set_result(error_from_errno(err, file.host_path));
}

void block_write(UntypedFile& f, const void* buf, std::size_t count, std::size_t& moved) {
  moved = 0;
  if (result_pending()) return;
  if (!f.open || f.open->kind != FileKind::Untyped) return set_result(FILE_NOT_OPEN);
  OpenFile& file = *f.open;
  if (count == 0) return;
  if (file.busy_program && !file.switched) {
    if (file.probe_only) return set_result(ACCESS_DENIED);
    if (file.copy_failed) return;  // the disk is full: nothing more goes
    const int copied = switch_to_copy(file);
    if (copied < 0) return;  // a short write
    if (copied > 0) return set_result(copied);
  }
  const std::size_t record = static_cast<std::size_t>(record_bytes(f));
  int err = 0;
  const std::size_t put = host_write(file.data_fd(), buf, count * record, file.position, err);
  file.position += static_cast<std::int64_t>(put);
  moved = put / record;
  if (put > 0 && file.time_set) file.written_after_time = true;
  // A full disk makes the write short, as DOS does; the caller sees it in the count.
  if (err != 0 && err != ENOSPC && err != EDQUOT && err != EFBIG) {
    set_result(error_from_errno(err, file.host_path));
  }
}

std::int32_t file_size(UntypedFile& f) {
  if (result_pending()) return 0;
  if (!f.open || f.open->kind != FileKind::Untyped) {
    set_result(FILE_NOT_OPEN);
    return 0;
  }
  struct stat st {};
  if (fstat(f.open->data_fd(), &st) != 0) {
    set_result(error_from_errno(errno, f.open->host_path));
    return 0;
  }
  return static_cast<std::int32_t>(st.st_size / record_bytes(f));
}

void close(UntypedFile& f) {
  if (result_pending()) return;
  if (!f.open || f.open->kind != FileKind::Untyped) return set_result(FILE_NOT_OPEN);
  std::shared_ptr<OpenFile> file = std::move(f.open);
  f.open.reset();
  int error = 0;
  if (file->busy_program) {
    error = finish_busy_program(*file);
  } else if (file->time_set && file->written_after_time) {
    // The date and time set last must be what the file keeps.
    futimens(file->fd, std::array<timespec, 2>{timespec{0, UTIME_OMIT}, file->set_time}.data());
  }
  if (file->fd >= 0) {
    if (::close(file->fd) != 0 && error == 0) error = error_from_errno(errno, file->host_path);
    file->fd = -1;
  }
  if (error != 0) set_result(error);
}

void erase(UntypedFile& f) {
  if (result_pending()) return;
  if (!f.assigned) return set_result(FILE_NOT_ASSIGNED);
  const HostName host = host_name_of(f);
  if (host.error != 0) return set_result(host.error);
  struct stat st {};
  if (lstat(host.path.c_str(), &st) != 0) return set_result(error_from_errno(errno, host.path));
  if (S_ISLNK(st.st_mode)) {
    // the link is the name: it goes, what it points at stays
  } else if (!S_ISREG(st.st_mode) || !has_write_bit(st)) {
    return set_result(ACCESS_DENIED);
  }
  if (unlink(host.path.c_str()) != 0) set_result(error_from_errno(errno, host.path));
}

void rename(UntypedFile& f, std::string_view new_name) {
  if (result_pending()) return;
  if (!f.assigned) return set_result(FILE_NOT_ASSIGNED);
  const HostName from = host_name_of(f);
  if (from.error != 0) return set_result(from.error);
  const std::string target_name = cut_name(new_name);
  // A target that differs only in case from an existing name is that name, so the refusal
  // below covers it too.
  const HostName to = map_dos_name(target_name);
  if (to.error != 0) return set_result(to.error);

  if (renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, to.path.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (err != EINVAL && err != ENOSYS) return set_result(error_from_errno(err, from.path));
    // A file system without the no-replace rename: a hard link is refused just the same
    // when the target exists.
    if (link(from.path.c_str(), to.path.c_str()) != 0) {
      return set_result(error_from_errno(errno, errno == EEXIST ? to.path : from.path));
    }
    if (unlink(from.path.c_str()) != 0) {
      const int unlink_err = errno;
      unlink(to.path.c_str());
      return set_result(error_from_errno(unlink_err, from.path));
    }
  }
  f.name = target_name;
  f.host_path = false;
}

int IORESULT() {
  platform::work_progress();
  const int code = io_result;
  io_result = 0;
  return code;
}

int peek_io_result() { return io_result; }

void io_check(std::uint32_t site) {
  platform::work_progress();
  if (io_result == 0) return;
  const int code = io_result;
  io_result = 0;
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, site >> 16,
                site & 0xFFFF);
  WRITELN(line);
  platform::add_end_text(line);
  platform::HALT(code);
}

}  // namespace dos
