// The test seams of the platform: what a test may change about how the platform meets the
// system, and what it may read back that no program needs. The programs never include this
// header; while no test has set a seam, the platform behaves as it does for the programs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_seams {

// Thrown by platform::halt instead of exiting, once set_halt_throws(true): lets tests run
// whole programs in-process.
struct ProgramExit {
  int exit_code;
};
void set_halt_throws(bool on);

// Sets what platform::own_path() answers.
void set_own_path(std::string path);

// Clears the break flag.
void reset_break();

// The texts that the program would write to standard error at its end (platform::
// add_end_text), taken away.
std::vector<std::string> take_end_texts();

// The pending I/O result without resetting it.
int peek_io_result();

// Fixes whether host names are taken as UTF-8; nothing asks the locale again.
void set_host_names_utf8(std::optional<bool> utf8);

// A disk that holds only this many more bytes for every write of the host layer (block
// writes, text writes, the private copy of a running program file); negative: no limit
// (the disk as it is).
void set_disk_space(std::int64_t bytes);
// No unnamed files, as on a file system without them (false), or the file system's own
// answer again (true).
void set_unnamed_copies(bool allowed);
// A flush of the host layer: the path (a file's or a directory's) and the mode bits and the
// modification time (seconds) that its inode had when it was flushed.
struct SyncedFile {
  std::string path;
  unsigned mode = 0;
  std::int64_t modified_s = 0;
};
// The flushes since the last call of either, in order. Kept only from the first call on:
// the first call starts the record and answers nothing.
std::vector<SyncedFile> take_synced_files();
// The same, their paths only.
std::vector<std::string> take_synced_paths();
// Runs just before each create by name of the host layer (a new file, a file replaced, the
// name given to a private copy) with its host path, so that a test can take the name in
// that gap as another user could. An empty function: nothing runs.
void set_before_create(std::function<void(const std::string& host_path)> hook);
// Runs just before each open of an existing file by name (host::open_existing) with its host
// path, so that a test can put another file or a link in its place in that gap.
void set_before_open(std::function<void(const std::string& host_path)> hook);
// A fault that one file call of the host layer meets: the disk full (a write comes up
// short without an error, any other call fails with a disk-full error), an I/O error, or a
// short transfer (a read or write that moves half of its bytes; other calls work).
enum class Fault { disk_full, io_error, short_transfer };
// From now on the host layer's file calls are counted (1 the first); the one numbered
// failing_call meets the fault, the others work. 0: none fails (the calls are still counted).
void set_failing_call(std::uint64_t failing_call, Fault fault);
// The file calls counted since the last set_failing_call.
std::uint64_t file_calls();
// The numbers of those that read or wrote bytes: the only calls that a short transfer
// changes.
std::vector<std::uint64_t> transfer_calls();
// No more counting and no fault.
void clear_failing_call();
// The calls that give up a set-ID privilege answer success and change nothing (as a
// sandbox that fakes them would), so that a test sees the check that they took effect.
void set_id_changes_ignored(bool ignored);
// Runs at the start of each host call of the files that may take long on a slow disk
// ("read_at", "write_at", "copy_all", "rename_no_replace"), with the call's name, so that
// a test can hold one there. An empty function: nothing runs. (Linux host.)
void set_before_file_call(std::function<void(std::string_view call)> hook);
// Every directory flush fails with this DOS error; 0: as the disk answers.
void set_directory_sync_error(int dos_error);

}  // namespace test_seams
