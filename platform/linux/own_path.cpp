// The running program's own file on Linux: the kernel's name of it, read once.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/host_files.h"
#include "platform/pc/program.h"
#include "platform/testing/seams.h"

namespace platform {

namespace {

std::optional<std::string> own_path_value;

constexpr std::string_view DELETED_SUFFIX = " (deleted)";

// The kernel's name of the running program file; it marks a file that is gone.
std::string read_own_path() {
  std::string buf = host::link_target("/proc/self/exe");
  if (buf.size() >= DELETED_SUFFIX.size() &&
      buf.compare(buf.size() - DELETED_SUFFIX.size(), DELETED_SUFFIX.size(),
                  DELETED_SUFFIX) == 0) {
    return {};
  }
  return buf;
}

}  // namespace

const std::string& own_path() {
  if (!own_path_value) own_path_value = read_own_path();
  return *own_path_value;
}

}  // namespace platform

void test_seams::set_own_path(std::string path) { platform::own_path_value = std::move(path); }
