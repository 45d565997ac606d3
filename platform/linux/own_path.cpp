// The running program's own file on Linux: a descriptor of it opened at the start and held
// for the whole run (the running inode, whatever its path names later), and the kernel's
// name of it, read once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/dos_errors.h"
#include "platform/dos/host_files.h"
#include "platform/pc/program.h"
#include "platform/testing/seams.h"

namespace platform {

namespace {

std::optional<std::string> own_path_value;
std::optional<host::Answer<host::Opened>> running_file;
// What the running file is opened by: the kernel's link, or the file a test names.
std::string running_source = "/proc/self/exe";

constexpr std::string_view DELETED_SUFFIX = " (deleted)";

// The running file by the kernel's own link to it: it opens the inode that runs even
// where another program has since replaced or removed its name.
host::Answer<host::Opened> open_running(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {{}, host::dos_error(errno, path)};
  const host::Answer<host::FileInfo> info = host::info_of(fd);
  if (info.error != 0) {
    ::close(fd);
    return {{}, info.error};
  }
  return {{fd, info.value, false}, 0};
}

// The kernel's name of the running program file. A file whose name went (another program
// replaced it: a second viewer's update, say) is marked " (deleted)"; its name is still the
// program's path, which the update then finds holding another file and leaves alone.
std::string read_own_path() {
  std::string buf = host::link_target("/proc/self/exe");
  if (buf.size() >= DELETED_SUFFIX.size() &&
      buf.compare(buf.size() - DELETED_SUFFIX.size(), DELETED_SUFFIX.size(),
                  DELETED_SUFFIX) == 0) {
    const host::Answer<host::FileInfo> named = host::info_of(buf, false);
    const bool literal = named.error == 0 && running_file && running_file->error == 0 &&
                         named.value.same_file(running_file->value.info);
    if (!literal) buf.resize(buf.size() - DELETED_SUFFIX.size());
  }
  return buf;
}

}  // namespace

const host::Answer<host::Opened>& held_running_file() {
  if (!running_file) running_file = open_running(running_source);
  return *running_file;
}

const std::string& own_path() {
  held_running_file();
  if (!own_path_value) own_path_value = running_file->error == 0 ? read_own_path() : "";
  return *own_path_value;
}

}  // namespace platform

const host::Answer<host::Opened>& host::running_program() {
  platform::own_path();
  return platform::held_running_file();
}

// The file that the path names at the first use after this call stands for the one that
// runs.
void test_seams::set_own_path(std::string path) {
  using platform::running_file;
  if (running_file && running_file->error == 0) ::close(running_file->value.fd);
  running_file.reset();
  platform::running_source = path;  // empty: no file, as where /proc is missing
  platform::own_path_value = std::move(path);
}
