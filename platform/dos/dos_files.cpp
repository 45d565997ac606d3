// DOS files: binding names, untyped files (open, create, seek, block read and
// write, size, close), erase and rename, and the I/O result with its stopping check. The
// system calls and the translation of host errors are the host layer's (host_files.h).
#include "platform/dos/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos_files_internal.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/host_files.h"
#include "platform/dos/host_names.h"
#include "platform/dos/host_paths.h"
#include "platform/pc/cp437.h"
#include "platform/pc/console.h"
#include "platform/pc/program.h"
#include "platform/testing/seams.h"

namespace dos {

RunTimeState run_time;

static void note_file(const UntypedFile& f);

namespace {

std::string cut_name(std::string_view name) { return std::string(name.substr(0, MAX_PATH)); }

// The host path an untyped file's name stands for, or the DOS error of the name. A create
// makes exactly the spelling asked for.
HostName host_name_of(const UntypedFile& f, NameUse use = NameUse::Existing) {
  if (f.host_path) return {0, f.name};
  return map_dos_name(f.name, use);
}

std::int64_t record_bytes(const UntypedFile& f) { return std::max(f.record_size, 1); }

// The open untyped file of f, or the I/O result 103 when there is none.
UntypedOpen* untyped_open(UntypedFile& f) {
  note_file(f);
  auto* file = dynamic_cast<UntypedOpen*>(f.open.get());
  if (file == nullptr) set_result(FILE_NOT_OPEN);
  return file;
}

// Closes without touching the I/O result: an open file opened again is closed first.
void release(UntypedFile& f) {
  if (auto* update = dynamic_cast<ProgramFileUpdate*>(f.open.get())) update->discard();
  f.open.reset();
}

// Whether host_path names the running program's own file (the same inode; a symbolic
// link to it is a name of its own, which an erase or a rename takes away harmlessly).
bool is_own_program_file(const std::string& host_path) {
  const std::string& own = platform::own_path();
  if (own.empty()) return false;
  const host::Answer<host::FileInfo> file = host::info_of(host_path, false);
  const host::Answer<host::FileInfo> program = host::info_of(own);
  return file.error == 0 && program.error == 0 && file.value.same_file(program.value);
}

}  // namespace

OpenFile::~OpenFile() {
  if (fd >= 0) host::close_file(fd);
}

host::Answer<std::size_t> UntypedOpen::read(void* buf, std::size_t bytes) {
  return host::read_at(fd, buf, bytes, position);
}

host::Answer<std::size_t> UntypedOpen::write(const void* buf, std::size_t bytes) {
  return host::write_at(fd, buf, bytes, position);
}

host::Answer<host::FileInfo> UntypedOpen::info() { return host::info_of(fd); }

int UntypedOpen::stamp_time() { return host::set_modified(fd, set_time); }

int UntypedOpen::finish() {
  // The date and time set last must be what the file keeps.
  if (time_set && written_after_time) host::set_modified(fd, set_time);
  return 0;
}

namespace {

// The text of a DOS code where no host error stands behind it, in the system's words where
// the system has the same error.
std::string text_of_code(int code) {
  switch (code) {
    case FILE_NOT_FOUND:
    case PATH_NOT_FOUND:
      return std::strerror(ENOENT);
    case TOO_MANY_OPEN_FILES:
      return std::strerror(EMFILE);
    case ACCESS_DENIED:
      return std::strerror(EACCES);
    case INVALID_HANDLE:
      return std::strerror(EBADF);
    case INVALID_DRIVE:
      return "no such drive";
    case NOT_SAME_DEVICE:
      return std::strerror(EXDEV);
    case DISK_WRITE_ERROR:
      return std::strerror(ENOSPC);
    case FILE_NOT_ASSIGNED:
      return "file not assigned";
    case FILE_NOT_OPEN:
      return "file not open";
    case FILE_NOT_OPEN_FOR_INPUT:
      return "file not open for input";
    case FILE_NOT_OPEN_FOR_OUTPUT:
      return "file not open for output";
    case WRITE_PROTECTED:
      return std::strerror(EROFS);
    case DRIVE_NOT_READY:
      return "drive not ready";
    default:
      return std::strerror(EIO);
  }
}

// A name as the locale shows it: a DOS name's code page 437 letters as their glyphs; a host
// path as it is.
std::string shown_file(std::string_view name, bool host_path) {
  if (host_path) return std::string(name);
  return platform::cp437_to_text(shown_name(name), platform::host_text_is_utf8(),
                                 platform::AsciiKept::All);
}

bool operation_on_host_path = false;

}  // namespace

void set_result(int code, std::string_view reason) {
  run_time.pending_result = code;
  if (code == 0) return;
  std::string why(reason);
  if (why.empty()) why = std::move(run_time.next_reason);
  run_time.next_reason.clear();
  if (why.empty()) why = host::take_error_text(code);
  if (why.empty()) why = text_of_code(code);
  run_time.last_failure = {code, shown_file(run_time.operation_file, operation_on_host_path),
                           std::move(why)};
}

void note_file(std::string_view name, bool host_path) {
  run_time.operation_file = std::string(name);
  operation_on_host_path = host_path;
  run_time.next_reason.clear();
  host::take_error_text(0);  // an older host error is not this operation's
}

static void note_file(const UntypedFile& f) { note_file(f.name, f.host_path); }

void note_reason(std::string why) { run_time.next_reason = std::move(why); }

const Failure& last_failure() { return run_time.last_failure; }

std::string failure_line(std::string_view program) {
  const Failure& failure = run_time.last_failure;
  std::string line = std::string(program) + ": ";
  if (!failure.file.empty()) line += failure.file + ": ";
  return line + failure.reason;
}

std::string short_write_reason() {
  std::string why = host::take_error_text(DISK_WRITE_ERROR);
  return why.empty() ? text_of_code(DISK_WRITE_ERROR) : why;
}
bool result_pending() { return run_time.pending_result != 0; }

void assign(UntypedFile& f, std::string_view name) {
  release(f);
  f.name = cut_name(name);
  f.host_path = false;
  f.own_program = false;
  f.assigned = true;
}

void assign(TextFile& f, std::string_view name) {
  f.open.reset();
  f.name = cut_name(name);
  f.host_path = false;
  f.assigned = true;
}

void assign_host_path(TextFile& f, std::string_view host_path) {
  f.open.reset();
  f.name = std::string(host_path);
  f.host_path = true;
  f.assigned = true;
}

void assign_host_path(UntypedFile& f, std::string_view host_path) {
  release(f);
  f.name = std::string(host_path);
  f.host_path = true;
  f.own_program = false;
  f.assigned = true;
}

void assign_own_program_file(UntypedFile& f) {
  assign_host_path(f, platform::own_path());
  f.own_program = true;
}

bool own_program_file_replaced() {
  const host::Answer<host::Opened>& running = host::running_program();
  const std::string& own = platform::own_path();
  if (running.error != 0 || own.empty()) return false;  // nothing known to compare with
  const host::Answer<host::FileInfo> named = host::info_of(own);
  return named.error != 0 || !named.value.same_file(running.value.info);
}

// What an open or a create of f starts with: no result pending, a name bound, any open
// file let go, and the name mapped to a host path. On failure the result is set (or was
// pending already) and the answer's error is not 0.
static HostName host_name_for_open(UntypedFile& f, NameUse use) {
  if (result_pending()) return HostName{run_time.pending_result, {}};
  note_file(f);
  if (!f.assigned) {
    set_result(FILE_NOT_ASSIGNED);
    return HostName{FILE_NOT_ASSIGNED, {}};
  }
  release(f);
  const HostName host = host_name_of(f, use);
  if (host.error != 0) set_result(host.error);
  return host;
}

void reset(UntypedFile& f, int record_size, int file_mode) {
  const HostName host = host_name_for_open(f, NameUse::Existing);
  if (host.error != 0) return;
  const bool for_writing = file_mode != FILE_MODE_READ_ONLY;
  // The read-only attribute is the absence of write bits; root is refused too.
  const host::Answer<host::FileInfo> seen = host::info_of(host.path);
  if (for_writing && seen.error == 0 && seen.value.regular && !seen.value.any_write_bit) {
    return set_result(ACCESS_DENIED);
  }
  if (f.own_program) {
    // Only the file that runs: the update reads it and writes a copy of it.
    const host::Answer<host::Opened>& running = host::running_program();
    if (running.error != 0) return set_result(running.error);
    std::shared_ptr<UntypedOpen> file;
    if (for_writing) {
      auto update = std::make_shared<ProgramFileUpdate>();
      if (const int error = update->open(host.path, running.value.info, f.probe_only);
          error != 0) {
        return set_result(error);
      }
      file = std::move(update);
    } else {
      const host::Answer<host::Opened> opened = host::open_existing(host.path, false);
      if (opened.error != 0) return set_result(opened.error);
      file = std::make_shared<UntypedOpen>();
      file->fd = opened.value.fd;
      file->host_path = host.path;
      file->read_only = true;
      if (!opened.value.info.same_file(running.value.info)) return set_result(ACCESS_DENIED);
    }
    f.record_size = record_size;
    f.open = std::move(file);
    return;
  }
  const host::Answer<host::Opened> opened = host::open_existing(host.path, for_writing);
  std::shared_ptr<UntypedOpen> file;
  if (opened.value.running_program) {
    // The running program may open its own file: it is updated through a private copy.
    auto update = std::make_shared<ProgramFileUpdate>();
    if (const int error = update->open(host.path, opened.value.info, f.probe_only); error != 0) {
      return set_result(error);
    }
    file = std::move(update);
  } else if (opened.error != 0) {
    return set_result(opened.error);
  } else {
    file = std::make_shared<UntypedOpen>();
    file->fd = opened.value.fd;
    file->host_path = host.path;
    file->read_only = !for_writing;
  }
  f.record_size = record_size;
  f.open = std::move(file);
}

namespace {

FileIdentity identity_from(const host::FileInfo& info) { return {true, info.device, info.inode}; }

}  // namespace

FileIdentity identity_of(UntypedFile& f) {
  auto* file = dynamic_cast<UntypedOpen*>(f.open.get());
  if (file == nullptr) return {};
  const host::Answer<host::FileInfo> info = file->info();
  return info.error == 0 ? identity_from(info.value) : FileIdentity{};
}

FileIdentity identity_of_name(std::string_view dos_name) {
  const HostName host = map_dos_name(cut_name(dos_name));
  if (host.error != 0) return {};
  const host::Answer<host::FileInfo> info = host::info_of(host.path);
  return info.error == 0 ? identity_from(info.value) : FileIdentity{};
}

void reset_expecting(UntypedFile& f, int record_size, const FileIdentity& expected) {
  reset(f, record_size);
  if (!expected.known || !f.is_open() || identity_of(f) == expected) return;
  release(f);
  set_result(ACCESS_DENIED);
}

// Both creates: a file there replaced, or only a new one made.
static void create_untyped(UntypedFile& f, int record_size, bool must_be_new) {
  const HostName host = host_name_for_open(f, NameUse::Create);
  if (host.error != 0) return;
  const host::Answer<host::Opened> created = must_be_new
                                                 ? host::create_new(host.path, true)
                                                 : host::create_or_truncate(host.path, true);
  if (created.error != 0) return set_result(created.error);
  auto file = std::make_shared<UntypedOpen>();
  file->fd = created.value.fd;
  file->host_path = host.path;
  f.record_size = record_size;
  f.open = std::move(file);
}

void rewrite(UntypedFile& f, int record_size) { create_untyped(f, record_size, false); }

void rewrite_new(UntypedFile& f, int record_size) { create_untyped(f, record_size, true); }

// DOS takes the position as an unsigned 32-bit count of bytes, so any record number is a
// place; one past the end reads nothing.
void seek(UntypedFile& f, std::int32_t record) {
  if (result_pending()) return;
  UntypedOpen* file = untyped_open(f);
  if (file == nullptr) return;
  const std::int64_t bytes = static_cast<std::int64_t>(record) * record_bytes(f);
  file->position = bytes & 0xFFFFFFFFLL;
}

void block_read(UntypedFile& f, void* buf, std::size_t count, std::size_t& moved) {
  moved = 0;
  if (result_pending()) return;
  UntypedOpen* file = untyped_open(f);
  if (file == nullptr) return;
  const std::size_t record = static_cast<std::size_t>(record_bytes(f));
  const host::Answer<std::size_t> got = file->read(buf, count * record);
  file->position += static_cast<std::int64_t>(got.value);
  moved = got.value / record;
  if (got.error != 0) set_result(got.error);
}

void block_write(UntypedFile& f, const void* buf, std::size_t count, std::size_t& moved) {
  moved = 0;
  if (result_pending()) return;
  UntypedOpen* file = untyped_open(f);
  if (file == nullptr || count == 0) return;
  if (file->read_only) return set_result(ACCESS_DENIED);
  const std::size_t record = static_cast<std::size_t>(record_bytes(f));
  // A full disk makes the write short, as DOS does; the caller sees it in the count.
  const host::Answer<std::size_t> put = file->write(buf, count * record);
  file->position += static_cast<std::int64_t>(put.value);
  moved = put.value / record;
  if (put.value > 0 && file->time_set) file->written_after_time = true;
  if (put.error != 0) set_result(put.error);
}

std::int64_t file_size_bytes(UntypedFile& f) {
  if (result_pending()) return 0;
  UntypedOpen* file = untyped_open(f);
  if (file == nullptr) return 0;
  const host::Answer<host::FileInfo> info = file->info();
  if (info.error != 0) {
    set_result(info.error);
    return 0;
  }
  return info.value.size;
}

std::int32_t file_size(UntypedFile& f) {
  return static_cast<std::int32_t>(file_size_bytes(f) / record_bytes(f));
}

void close(UntypedFile& f) {
  if (result_pending()) return;
  if (untyped_open(f) == nullptr) return;
  std::shared_ptr<OpenFile> open = std::move(f.open);
  f.open.reset();
  auto& file = static_cast<UntypedOpen&>(*open);
  int error = file.finish();
  if (file.fd >= 0) {
    const int closed = host::close_file(file.fd);
    file.fd = -1;
    auto* update = dynamic_cast<ProgramFileUpdate*>(&file);
    if (update != nullptr && update->installed) {
      // The old program file's descriptor, after the new one took its place.
      ProgramFileUpdate::warn_after_install("closed", closed, "the old one");
    } else if (error == 0) {
      error = closed;
    }
  }
  if (error != 0) set_result(error);
}

void commit(UntypedFile& f) {
  if (result_pending()) return;
  UntypedOpen* file = untyped_open(f);
  if (file == nullptr) return;
  if (int error = host::sync_file(file->fd); error != 0) return set_result(error);
  if (int error = host::sync_directory(host::directory_of(file->host_path)); error != 0)
    set_result(error);
}

void erase(UntypedFile& f) {
  if (result_pending()) return;
  note_file(f);
  if (!f.assigned) return set_result(FILE_NOT_ASSIGNED);
  const HostName host = host_name_of(f);
  if (host.error != 0) return set_result(host.error);
  const host::Answer<host::FileInfo> there = host::info_of(host.path, false);
  if (there.error != 0) return set_result(there.error);
  if (there.value.symlink) {
    // the link is the name: it goes, what it points at stays
  } else if (!there.value.regular || !there.value.any_write_bit) {
    return set_result(ACCESS_DENIED);
  }
  if (const int error = host::remove_name(host.path); error != 0) set_result(error);
}

void rename(UntypedFile& f, std::string_view new_name) {
  if (result_pending()) return;
  note_file(f);
  if (!f.assigned) return set_result(FILE_NOT_ASSIGNED);
  const HostName from = host_name_of(f);
  if (from.error != 0) return set_result(from.error);
  const std::string target_name = cut_name(new_name);
  // A target that differs only in case from an existing name is that name, so the refusal
  // below covers it too.
  const HostName to = map_dos_name(target_name);
  if (to.error != 0) return set_result(to.error);
  if (const int error = host::rename_no_replace(from.path, to.path); error != 0) {
    // A backup's name that is taken is the file to name.
    const std::string why = host::take_error_text(error);
    if (host::info_of(to.path, false).error == 0) note_file(target_name);
    return set_result(error, why);
  }
  f.name = target_name;
  f.host_path = false;
}

void refuse_own_program_file(std::string_view dos_name) {
  if (result_pending()) return;
  note_file(cut_name(dos_name));
  const HostName host = map_dos_name(cut_name(dos_name));
  if (host.error == 0 && is_own_program_file(host.path))
    set_result(ACCESS_DENIED, "it is this program's own file");
}

void stop_with_error(int code, std::uint32_t site) {
  set_result(code);
  io_check(site);
}

int io_result() {
  platform::work_progress();
  const int code = run_time.pending_result;
  run_time.pending_result = 0;
  return code;
}

void io_check(std::uint32_t site) {
  platform::work_progress();
  if (run_time.pending_result == 0) return;
  const int code = run_time.pending_result;
  run_time.pending_result = 0;
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, site >> 16,
                site & 0xFFFF);
  console::stop_with_line(line, code, failure_line(platform::program_name()));
}

}  // namespace dos

int test_seams::peek_io_result() { return dos::run_time.pending_result; }
