// Runs every benchmark program built beside this one (file_bench, terminal_bench) and
// prints their figures as one table: figure | ours | peer | ratio.
//
// What a benchmark program prints: a header line "figure | ours | peer | ratio", then one
// line per figure with its four fields separated by " | " (padding around the fields is
// allowed). Every other line it prints is a note and is shown after the table under the
// program's name. A program that ends with a non-zero exit code is reported as failed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Row {
  std::array<std::string, 4> fields;
};

std::string trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A table line has exactly four fields; anything else is not one.
bool split_row(const std::string& line, Row& row) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = line.find(" | ", from);
    fields.push_back(trim(line.substr(from, bar == std::string::npos ? bar : bar - from)));
    if (bar == std::string::npos) break;
    from = bar + 3;
  }
  if (fields.size() != 4) return false;
  std::copy(fields.begin(), fields.end(), row.fields.begin());
  return true;
}

// The directory this program lies in, where the benchmark programs are built.
fs::path own_directory() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

// Runs the program and collects its rows and notes; false when it could not run or failed.
bool run_one(const fs::path& program, std::vector<Row>& rows, std::vector<std::string>& notes) {
  const std::string command = "'" + program.string() + "'";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return false;
  std::string line;
  char chunk[4096];
  std::string text;
  while (std::fgets(chunk, sizeof chunk, out) != nullptr) text += chunk;
  const int status = pclose(out);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    line = text.substr(from, end - from);
    from = end + 1;
    Row row;
    if (split_row(line, row)) {
      if (row.fields[0] != "figure") rows.push_back(row);
    } else if (!trim(line).empty()) {
      notes.push_back(program.filename().string() + ": " + trim(line));
    }
  }
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
  const fs::path dir = own_directory();
  std::vector<Row> rows;
  std::vector<std::string> notes;
  bool all_ran = true;
  for (const char* name : {"file_bench", "terminal_bench"}) {
    const fs::path program = dir / name;
    if (access(program.c_str(), X_OK) != 0) {
      notes.push_back(std::string(name) + ": not built, skipped");
      continue;
    }
    std::fprintf(stderr, "running %s ...\n", name);
    std::fflush(stderr);
    if (!run_one(program, rows, notes)) {
      notes.push_back(std::string(name) + ": failed");
      all_ran = false;
    }
  }

  std::array<std::size_t, 4> width{6, 4, 4, 5};
  for (const Row& row : rows)
    for (std::size_t i = 0; i < 4; ++i) width[i] = std::max(width[i], row.fields[i].size());
  const auto print = [&width](const std::array<std::string, 4>& f) {
    std::printf("%-*s | %*s | %*s | %*s\n", static_cast<int>(width[0]), f[0].c_str(),
                static_cast<int>(width[1]), f[1].c_str(), static_cast<int>(width[2]),
                f[2].c_str(), static_cast<int>(width[3]), f[3].c_str());
  };
  print({"figure", "ours", "peer", "ratio"});
  for (const Row& row : rows) print(row.fields);
  for (const std::string& text : notes) std::printf("%s\n", text.c_str());
  return all_ran ? 0 : 1;
}
