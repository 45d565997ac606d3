// The host-independent file seams (see file_seams.h) and the test_seams calls that set them.
#include "platform/pc/file_seams.h"

#include <utility>

namespace platform::file_seams {

namespace {

// Keeps one process-wide record of what a test has asked for, which file code consults through
// this pointer. The test_seams calls below reach the record through test_state(), which sets the
// pointer; the query functions read the pointer alone and change nothing while it is null.
State* installed_state = nullptr;

// The state, installed at a test's first use.
State& test_state() {
  // Built on the first call and never taken down by this code, so state() stays non-null from then
  // on, even after clear_failing_call().
  static State installed;
  installed_state = &installed;
  return installed;
}

}  // namespace

State* state() { return installed_state; }

std::optional<test_seams::Fault> next_call_fault(bool transfers) {
  State* s = installed_state;
  if (s == nullptr || !s->counting_calls) return std::nullopt;
  ++s->calls;
  if (transfers) s->transfer_calls.push_back(s->calls);
  // Counting starts at 1 and goes on past the failure: with failing_call 3, calls 1 and 2 pass, 3
  // gets the fault and 4 passes again. A failing_call of 0 matches no call, which gives a run that
  // only counts.
  if (s->calls != s->failing_call) return std::nullopt;
  return s->fault;
}

void before_create(const std::string& path) {
  // An empty std::function throws when called, so the hook is tested as well as the pointer.
  if (installed_state != nullptr && installed_state->before_create) {
    installed_state->before_create(path);
  }
}

void before_open(const std::string& path) {
  if (installed_state != nullptr && installed_state->before_open) {
    installed_state->before_open(path);
  }
}

bool syncs_recorded() { return installed_state != nullptr && installed_state->syncs_recorded; }

void note_synced(test_seams::SyncedFile file) {
  if (syncs_recorded()) installed_state->synced_files.push_back(std::move(file));
}

}  // namespace platform::file_seams

using platform::file_seams::test_state;

void test_seams::set_disk_space(std::int64_t bytes) { test_state().disk_space_left = bytes; }

std::vector<test_seams::SyncedFile> test_seams::take_synced_files() {
  platform::file_seams::State& state = test_state();
  // Recording starts with the first take, so flushes made before it are missing.
  state.syncs_recorded = true;
  std::vector<SyncedFile> files = std::move(state.synced_files);
  // A moved-from vector has unspecified contents; clearing makes the next record start empty.
  state.synced_files.clear();
  return files;
}

std::vector<std::string> test_seams::take_synced_paths() {
  std::vector<std::string> paths;
  // Drains the same record as take_synced_files(), so a flush is handed out by one of them only.
  for (const SyncedFile& file : take_synced_files()) paths.push_back(file.path);
  return paths;
}

void test_seams::set_before_create(std::function<void(const std::string& host_path)> hook) {
  test_state().before_create = std::move(hook);
}

void test_seams::set_before_open(std::function<void(const std::string& host_path)> hook) {
  test_state().before_open = std::move(hook);
}

void test_seams::set_before_file_call(std::function<void(std::string_view call)> hook) {
  test_state().before_file_call = std::move(hook);
}

void test_seams::set_directory_sync_error(int dos_error) {
  test_state().directory_sync_error = dos_error;
}

void test_seams::set_failing_call(std::uint64_t failing_call, Fault fault) {
  platform::file_seams::State& state = test_state();
  state.counting_calls = true;
  state.calls = 0;
  state.transfer_calls.clear();
  state.failing_call = failing_call;
  state.fault = fault;
}

std::uint64_t test_seams::file_calls() { return test_state().calls; }

std::vector<std::uint64_t> test_seams::transfer_calls() { return test_state().transfer_calls; }

void test_seams::clear_failing_call() {
  platform::file_seams::State& state = test_state();
  // The count and the transfer numbers stay readable until set_failing_call() resets them.
  state.counting_calls = false;
  state.failing_call = 0;
}
