// What the end-to-end tests of zxxfer share: a working directory with the program copied
// in and menu files laid out in it, the way from the start to the prompt, readers of the
// screen's cells and their colours, and the check of every file a run leaves behind.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_paths.h"
#include "support/menu_fixture.h"
#include "support/tmux_harness.h"

namespace zxxfer_e2e {

using menu_fixture::Bytes;
using tmux_harness::Screen;

constexpr std::int64_t FIRST = menu_fixture::FIRST_BLOCK_POSITION;
// The distribution copy's time stamp (1988), which the fresh copy must carry.
constexpr std::time_t DISTRIBUTION_TIME = 567'993'600;

// The driver's marks as the terminal shows them.
inline const std::string MARK = "»»══» ";
inline const std::string PROMPT = MARK + "Enter Menu Name: ";
// The mark that opens the text of a fatal box.
inline const std::string FATAL_MARK = " »»══» ";

inline std::string rep(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
inline std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// The glyphs of row from column from to column to.
inline std::string cells(const Screen& s, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) text += s.cell(col, row).glyph;
  return text;
}
// The rows run together without line ends, so that a wrapped line reads on.
inline std::string flat(const Screen& s) {
  std::string text;
  for (int row = 1; row <= s.rows(); ++row) text += s.row_text(row);
  return text;
}
inline int count_of(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

// Blanks on black show in the terminal's default colours, so only the cells that hold a
// glyph carry their attribute; blanks read as '.'.
inline std::string glyph_attrs(const Screen& s, int row, int from, int to) {
  static const std::map<int, char> legend = {{6, 'b'}, {7, '.'}, {12, 'r'}, {13, 'm'}};
  std::string letters;
  for (int col = from; col <= to; ++col) {
    if (s.cell(col, row).glyph == " ") {
      letters += '.';
      continue;
    }
    const auto attr = tmux_harness::pc_attribute(s.cell(col, row).style);
    letters += attr && legend.count(*attr) ? legend.at(*attr) : '?';
  }
  return letters;
}

// One file of a layout: its path below the working directory ('/' between directories),
// its bytes, and whether it is read-only or carries the distribution's time stamp.
struct FileSpec {
  std::string path;
  Bytes bytes;
  bool stamped = false;
  bool read_only = false;
};

struct Workspace {
  tmux_harness::TempDir dir{"zxxfer"};
  std::string binary = tmux_harness::copy_binary(program_paths::zxxfer(), dir.path());
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }

  // Lays the files out, making the directories they lie in.
  void lay_out(const std::vector<FileSpec>& files) const {
    for (const FileSpec& f : files) {
      std::filesystem::create_directories(std::filesystem::path(file(f.path)).parent_path());
      menu_fixture::write_file(file(f.path), f.bytes);
      if (f.stamped) {
        struct timespec times[2] = {{DISTRIBUTION_TIME, 0}, {DISTRIBUTION_TIME, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, file(f.path).c_str(), times, 0), 0) << f.path;
      }
      if (f.read_only) std::filesystem::permissions(file(f.path), std::filesystem::perms(0444));
    }
  }

  // Every regular file below the working directory but the program, by relative path.
  std::vector<std::string> listing() const {
    const std::string own = std::filesystem::path(binary).filename().string();
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string rel = std::filesystem::relative(entry.path(), dir.path()).string();
      if (rel != own) paths.push_back(rel);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // The files the run left are exactly these, byte for byte, the stamped ones with the
  // distribution's time.
  void expect_files(const std::vector<FileSpec>& expected) const {
    std::vector<std::string> want;
    for (const FileSpec& f : expected) want.push_back(f.path);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(listing(), want);
    for (const FileSpec& f : expected) {
      if (!std::filesystem::exists(file(f.path))) continue;
      const Bytes got = menu_fixture::read_file(file(f.path));
      const auto diff = std::mismatch(got.begin(), got.end(), f.bytes.begin(), f.bytes.end());
      EXPECT_TRUE(got == f.bytes) << f.path << ": " << got.size() << " bytes, " << f.bytes.size()
                                  << " expected, first difference at "
                                  << (diff.first - got.begin());
      if (f.stamped) {
        struct stat st {};
        ASSERT_EQ(stat(file(f.path).c_str(), &st), 0) << f.path;
        EXPECT_EQ(st.st_mtim.tv_sec, DISTRIBUTION_TIME) << f.path;
      }
    }
  }
};

// Starts past the version box: true once the prompt waits for the menu's name.
inline bool reach_prompt(tmux_harness::Session& s) {
  if (!s.wait_for_text("Press Enter to continue.")) return false;
  s.send_keys({"Enter"});
  return s.wait_for_text("Enter Menu Name:");
}

// Keys that change nothing on the screen leave no trace to wait for. A watch counts the
// bytes the program has read since it was made, so that a test can wait until the keys
// it sent are all taken in and the program waits for more; what they did is then done.
class InputWatch {
 public:
  explicit InputWatch(const tmux_harness::Session& s)
      : pid_(std::to_string(s.program_pid())), start_(chars_read()) {}

  // True once the program has read at least bytes more and sleeps in poll again; false
  // when it ended first or at the deadline.
  bool taken(long long bytes, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
      const long long now = chars_read();
      if (now < 0) return false;
      if (now - start_ >= bytes && waits_in_poll()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  // rchar of /proc/PID/io; -1 once the program is gone.
  long long chars_read() const {
    std::ifstream io("/proc/" + pid_ + "/io");
    for (std::string key; io >> key;) {
      long long value = 0;
      io >> value;
      if (key == "rchar:") return value;
    }
    return -1;
  }
  // Where the kernel hides wait channels ("0"), a sleeping process has to do.
  bool waits_in_poll() const {
    std::ifstream wchan("/proc/" + pid_ + "/wchan");
    std::string where;
    wchan >> where;
    if (!where.empty() && where != "0") return where.find("poll") != std::string::npos;
    std::ifstream stat("/proc/" + pid_ + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  }

  std::string pid_;
  long long start_;
};

// A line typed at the prompt and ended with Enter.
inline void type_line(tmux_harness::Session& s, const std::string& line) {
  if (!line.empty()) s.send_text(line);
  s.send_keys({"Enter"});
}

}  // namespace zxxfer_e2e
