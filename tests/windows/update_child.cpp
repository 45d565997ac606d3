// The child modes of the update tests (update_child.h).
#include "update_child.h"

// Before windows.h, whose MAX_PATH macro would replace the DOS one.
#include "platform/dos/dos_files.h"
#include "platform/dos/host_files.h"
#include "platform/dos/host_paths.h"
#include "platform/pc/program.h"

#include <windows.h>

#include <string>

namespace update_child {

namespace {

// Opens the own file for reading and writing and writes TEXT at OFFSET; 0 when it went.
unsigned long write_own_file(dos::UntypedFile& f) {
  dos::assign_own_program_file(f);
  dos::reset(f, 1);
  if (dos::io_result() != 0) return 11;
  dos::seek(f, static_cast<std::int32_t>(OFFSET));
  std::size_t moved = 0;
  dos::block_write(f, TEXT.data(), TEXT.size(), moved);
  if (dos::io_result() != 0 || moved != TEXT.size()) return 12;
  return DONE;
}

unsigned long update() {
  const std::string own = platform::own_path();
  // A running program's file cannot be removed.
  if (host::remove_name(own) != dos::ACCESS_DENIED) return 13;
  dos::UntypedFile f;
  if (const unsigned long failed = write_own_file(f); failed != DONE) return failed;
  dos::close(f);
  if (dos::io_result() != 0) return 14;
  // The old file, now aside, is still this process's: it cannot be removed either.
  const std::string dir = host::directory_of(own);
  const host::Answer<std::vector<std::string>> names = host::names_in(dir);
  int aside = 0;
  for (const std::string& name : names.value) {
    if (name.rfind("." + host::base_name_of(own) + ".update-", 0) != 0) continue;
    ++aside;
    if (host::remove_name(host::join_path(dir, name)) != dos::ACCESS_DENIED) return 15;
  }
  return aside == 1 ? DONE : 16;
}

unsigned long write_and_die() {
  dos::UntypedFile f;
  if (const unsigned long failed = write_own_file(f); failed != DONE) return failed;
  TerminateProcess(GetCurrentProcess(), KILLED);
  return FAILED;
}

}  // namespace

bool run_if_child(int argc, char** argv, unsigned long& exit_code) {
  if (argc < 3 || std::string_view(argv[1]) != FLAG) return false;
  const std::string_view mode = argv[2];
  exit_code = FAILED;
  if (mode == START) {
    dos::remove_stale_program_copies(platform::own_path());
    exit_code = DONE;
  } else if (mode == UPDATE) {
    exit_code = update();
  } else if (mode == WRITE_AND_DIE) {
    exit_code = write_and_die();
  }
  return true;
}

}  // namespace update_child
