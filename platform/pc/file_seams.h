// What a test put between a host's files and the disk (platform/testing/seams.h), the part
// that is the same on every host, kept once: the disk's limit, the record of flushes, the
// hooks before a create and an open, the directory flush's error and the counted file
// calls with the one that fails. For the hosts' file units only; while no test has set a
// seam, state() is null and each host does as the system says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/seams.h"

namespace platform::file_seams {

struct State {
  std::int64_t disk_space_left = -1;  // negative: no limit
  bool syncs_recorded = false;
  std::vector<test_seams::SyncedFile> synced_files;
  std::function<void(const std::string&)> before_create;
  std::function<void(const std::string&)> before_open;
  std::function<void(std::string_view)> before_file_call;
  int directory_sync_error = 0;  // DOS error of every directory flush; 0: none
  bool counting_calls = false;
  std::uint64_t calls = 0;
  std::vector<std::uint64_t> transfer_calls;  // the numbers of the counted reads and writes
  std::uint64_t failing_call = 0;
  test_seams::Fault fault = test_seams::Fault::io_error;
};

// The state a test set; null while none did.
State* state();
// Counts the file call now made, noted as a transfer where it reads or writes bytes, and
// answers the fault it meets, if any.
std::optional<test_seams::Fault> next_call_fault(bool transfers);
// The moments before a create by name and before an open of an existing file by name.
void before_create(const std::string& path);
void before_open(const std::string& path);
// Notes a flush where a test records them.
void note_synced(test_seams::SyncedFile file);
bool syncs_recorded();

}  // namespace platform::file_seams
