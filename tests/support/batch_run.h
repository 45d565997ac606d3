// Runs a real binary as a script would: no terminal anywhere, standard input from
// /dev/null or a pipe fed with the given bytes, standard output and standard error each
// read from a pipe of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace batch_run {

struct Result {
  int exit_code = -1;  // 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

struct Options {
  std::string workdir;                                   // empty: the test's directory
  std::vector<std::pair<std::string, std::string>> env;  // set for the program
  bool pipe_input = false;                               // false: /dev/null
  std::string input;                                     // the pipe's bytes
};

// Runs argv (no shell) and waits for its end.
Result run(const std::vector<std::string>& argv, const Options& options = {});

}  // namespace batch_run
