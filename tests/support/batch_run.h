// Runs a real binary as a script would: no terminal anywhere, standard input from
// /dev/null or a pipe fed with the given bytes, standard output and standard error each
// read from a pipe of its own. A run may also meet what pipelines and limits give it: a
// standard output whose reader is gone, a full device, a file-size limit, and another user.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace batch_run {

struct Result {
  int exit_code = -1;  // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

// Where the program's standard output goes.
enum class Output {
  pipe,         // read by the runner into Result::out
  closed_pipe,  // a pipe whose reader is gone before the program starts (EPIPE)
  full_device,  // /dev/full (ENOSPC)
  closed,       // no descriptor 1 at all
};

struct Options {
  std::string workdir;                                   // empty: the test's directory
  std::vector<std::pair<std::string, std::string>> env;  // set for the program
  bool pipe_input = false;                               // false: /dev/null
  bool close_input = false;                              // no standard input at all
  std::string input;                                     // the pipe's bytes
  Output output = Output::pipe;
  std::int64_t file_size_limit_bytes = -1;  // ulimit -f; negative: none
  std::int64_t open_files_limit = -1;       // ulimit -n; negative: none
  // The real and effective user and group of the program (all three ids of each, the
  // supplementary groups dropped); negative: the runner's own.
  std::int64_t run_as_uid = -1;
  std::int64_t run_as_gid = -1;
};

// Runs argv (no shell) and waits for its end.
Result run(const std::vector<std::string>& argv, const Options& options = {});

}  // namespace batch_run
