// The running program's own file on Windows: GetModuleFileNameW's path, read once.
#include <optional>
#include <string>
#include <utility>

#include "platform/pc/program.h"
#include "platform/testing/seams.h"
#include "platform/windows/win_handles.h"

namespace platform {

namespace {

std::optional<std::string> own_path_value;

}  // namespace

const std::string& own_path() {
  if (!own_path_value) own_path_value = host::windows::own_program_path();
  return *own_path_value;
}

}  // namespace platform

void test_seams::set_own_path(std::string path) { platform::own_path_value = std::move(path); }
