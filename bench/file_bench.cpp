// Whole-file timings: the viewer's record search and self-update, and the upgrade utility's
// block scan and file copy, each on a large file in a temporary directory and each against
// the tool a user would compare it with (cat or cp) on the same file. Every figure is the
// median of five wall-clock runs with the page cache warm. Prints one table,
// "figure | ours | peer | ratio", then notes on how the figures were taken and on any
// result that was not the one expected.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/seams.h"
#include "platform/pc/console.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/headless_presenter.h"
#include "platform/pc/program.h"
#include "upgrade/config_block.h"
#include "upgrade/config_transfer.h"
#include "upgrade/copy_file.h"
#include "upgrade/driver.h"
#include "upgrade/upgrade_state.h"
#include "viewer/record.h"
#include "viewer/record_search.h"
#include "viewer/selfupdate.h"

extern char** environ;

namespace {

using namespace viewer;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int REPEATS = 5;
constexpr std::int64_t MIB = 1 << 20;
constexpr std::int64_t SEARCH_FILE_BYTES = 64 * MIB;
constexpr std::int64_t UPDATE_FILE_BYTES = 64 * MIB;
constexpr std::int64_t SCAN_FILE_BYTES = 256 * MIB;
constexpr std::int64_t COPY_FILE_BYTES = 256 * MIB;
constexpr std::int64_t UPGRADE_FILE_BYTES = 256 * MIB;
// How far before the end of each menu file its configuration block starts.
constexpr std::int64_t BLOCK_FROM_END = 64 * 1024;
// The worst case of the scans: nothing but the tag's first two bytes, over and over, so
// that every other position is a candidate.
constexpr std::int64_t PAIRS_FILE_BYTES = 16 * MIB;
// How far before the end of the search file its record starts.
constexpr std::int64_t RECORD_FROM_END = 64 * 1024;
// Where the record search starts when the record stores no position: the first position
// tried is the record's first search position.
constexpr std::int64_t SEARCH_FALLBACK_START = viewer::FIRST_SEARCH_POSITION - 1;
constexpr std::uint8_t ENTER_KEY = 13;
constexpr std::uint32_t SITE_BENCH = 0x0009'0001;

struct Row {
  std::string figure;
  std::optional<double> ours_ms;  // nothing when the run failed
  std::optional<double> peer_ms;
};

std::vector<Row> rows;
std::vector<std::string> notes;

void note(std::string text) { notes.push_back(std::move(text)); }

// The benchmark's files, by name in its directory, and the directory's path, for the
// signal handler: an interrupted run leaves no large files behind.
constexpr const char* SEARCH_HIT_FILE = "search_hit.bin";
constexpr const char* SEARCH_NONE_FILE = "search_none.bin";
constexpr const char* PROGRAM_FILE = "vellix";
constexpr const char* PROGRAM_CP_FILE = "vellix.cp";
constexpr const char* MENU_FILE = "menu.bin";
constexpr const char* MENU_COPY_FILE = "menu_copy.bin";
constexpr const char* MENU_CP_FILE = "menu_cp.bin";
constexpr const char* DISTRIBUTION_FILE = "ZX.EXE";
constexpr const char* OLD_MENU_FILE = "old_menu.bin";
constexpr const char* UPGRADED_FILE = "MENU.EXE";
constexpr const char* BACKUP_FILE = "MENU.BAK";
constexpr const char* UPGRADE_CP_FILE = "menu_upgrade_cp.bin";
constexpr const char* SEARCH_PAIRS_FILE = "search_pairs.bin";
constexpr const char* MENU_PAIRS_FILE = "menu_pairs.bin";
constexpr const char* TEXT_PROGRAM_FILE = "vellix";
constexpr const char* TEXT_PROGRAM_CP_FILE = "vellix.cp";
constexpr const char* SHIPPED_TEXT_FILE = "shipped.txt";
constexpr const char* SHIPPED_UTF8_FILE = "shipped.utf8";
constexpr const char* EDITOR_FILE = "edit-line.sh";
constexpr const char* EDITED_FILE = "edited.txt";
constexpr const char* BENCH_FILES[] = {
    SEARCH_HIT_FILE, SEARCH_NONE_FILE,  PROGRAM_FILE,      PROGRAM_CP_FILE, MENU_FILE,
    MENU_COPY_FILE,  MENU_CP_FILE,      DISTRIBUTION_FILE, OLD_MENU_FILE,   UPGRADED_FILE,
    BACKUP_FILE,     UPGRADE_CP_FILE,   SEARCH_PAIRS_FILE, MENU_PAIRS_FILE, TEXT_PROGRAM_FILE,
    TEXT_PROGRAM_CP_FILE, SHIPPED_TEXT_FILE, SHIPPED_UTF8_FILE, EDITOR_FILE, EDITED_FILE};
char bench_dir_path[4096];

// Only unlink, rmdir and _exit here: they are safe in a signal handler.
extern "C" void remove_files_and_end(int) {
  for (const char* name : BENCH_FILES) unlink(name);
  rmdir(bench_dir_path);
  _exit(130);
}

void remove_files_on_signals(const std::string& dir) {
  std::snprintf(bench_dir_path, sizeof bench_dir_path, "%s", dir.c_str());
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, remove_files_and_end);
}

// A fresh directory for the benchmark files, removed with them at the end.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/file_bench.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("file_bench: mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One side of a comparison: untimed preparation, the timed work, untimed clean-up.
struct Side {
  std::function<void()> before = [] {};
  std::function<void()> run;
  std::function<void()> after = [] {};
};

double time_once_ms(const Side& side) {
  side.before();
  const Clock::time_point start = Clock::now();
  side.run();
  const Clock::time_point end = Clock::now();
  side.after();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Runs ours and the peer in turn, REPEATS times each, so that a drift of the machine touches
// both alike; a side that throws is marked as failed with the reason in the notes.
void measure(const std::string& figure, const Side& ours, const Side& peer) {
  Row row{figure, std::nullopt, std::nullopt};
  std::vector<double> ours_ms;
  std::vector<double> peer_ms;
  bool ours_ok = true;
  bool peer_ok = true;
  for (int i = 0; i < REPEATS; ++i) {
    if (ours_ok) {
      try {
        ours_ms.push_back(time_once_ms(ours));
      } catch (const test_seams::ProgramExit& end) {
        note(figure + ": ours ended the program with exit code " +
             std::to_string(end.exit_code));
        ours_ok = false;
      } catch (const std::exception& e) {
        note(figure + ": ours failed: " + e.what());
        ours_ok = false;
      }
    }
    if (peer_ok) {
      try {
        peer_ms.push_back(time_once_ms(peer));
      } catch (const std::exception& e) {
        note(figure + ": peer failed: " + e.what());
        peer_ok = false;
      }
    }
  }
  if (ours_ok) row.ours_ms = median(ours_ms);
  if (peer_ok) row.peer_ms = median(peer_ms);
  rows.push_back(row);
}

// Runs a tool as its own process (no shell) and waits for it; its standard output goes to
// /dev/null when quiet. A tool that fails throws.
void run_tool(const std::vector<std::string>& args, bool quiet) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(args[0] + ": " + std::strerror(rc));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " did not end with exit code 0");
}

// Deterministic filler bytes (xorshift), so that every run sees the same files. They are
// evenly spread, so a tag's first two bytes turn up about once in 64 KiB, as in any file
// that is not all zeros.
class Filler {
 public:
  explicit Filler(std::uint64_t seed) : state_(seed | 1) {}
  void fill(std::uint8_t* buf, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 8) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      std::memcpy(buf + i, &state_, std::min<std::size_t>(8, n - i));
    }
  }

 private:
  std::uint64_t state_;
};

// Appends filler to the file until it holds total bytes.
void append_filler(const std::string& path, std::int64_t total, std::uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.seekp(0, std::ios::end);
  std::int64_t size = static_cast<std::int64_t>(out.tellp());
  Filler filler(seed);
  std::vector<std::uint8_t> chunk(MIB);
  while (size < total) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(MIB, total - size));
    filler.fill(chunk.data(), n);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
    size += static_cast<std::int64_t>(n);
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file of total bytes holding the two bytes over and over.
void write_pairs(const std::string& path, std::int64_t total, const std::uint8_t (&pair)[2]) {
  std::vector<std::uint8_t> chunk(MIB);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = pair[i % 2];
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::int64_t size = 0; size < total; size += MIB)
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(MIB));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_at(const std::string& path, std::int64_t pos, const void* bytes, std::size_t n) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(pos);
  f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  if (!f) throw std::runtime_error("cannot write into " + path);
}

std::vector<std::uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

// Reads the file once, so that every timed run finds it in the page cache.
void warm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(MIB);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
  }
}

bool same_contents(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary);
  std::ifstream fb(b, std::ios::binary);
  std::vector<char> ca(MIB);
  std::vector<char> cb(MIB);
  for (;;) {
    fa.read(ca.data(), static_cast<std::streamsize>(ca.size()));
    fb.read(cb.data(), static_cast<std::streamsize>(cb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (fa.gcount() == 0) return true;
    if (std::memcmp(ca.data(), cb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
      return false;
  }
}

void remove_file(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// A fresh console on the headless presenter with the keys the routine will read, and halt
// thrown instead of ending the benchmark.
void fresh_console(std::vector<std::uint8_t> keys = {}) {
  test_seams::set_halt_throws(true);
  console::start(std::make_unique<platform::HeadlessPresenter>(std::move(keys)));
}

// ---- the record search ------------------------------------------------------------------

// The record search as the self-update runs it: through an untyped file of record size 1,
// a seek and a block read for each piece and each candidate record.
std::optional<std::int64_t> search_file(const std::string& name) {
  dos::UntypedFile file;
  dos::assign(file, name);
  dos::reset(file, 1);
  dos::io_check(SITE_BENCH);
  const common::ReadAt read_at = [&file](std::int64_t pos, std::uint8_t* buf, std::size_t count) {
    dos::seek(file, static_cast<std::int32_t>(pos));
    dos::io_check(SITE_BENCH);
    std::size_t moved = 0;
    dos::block_read(file, buf, count, moved);
    dos::io_check(SITE_BENCH);
    return moved;
  };
  const std::optional<std::int64_t> found =
      find_record(read_at, SEARCH_FALLBACK_START, tag_head(shipped_key_tag()), shipped_key_tag(),
                  *std::make_unique<DocumentRecord>());
  dos::close(file);
  dos::io_check(SITE_BENCH);
  return found;
}

void bench_record_search() {
  const std::string hit = SEARCH_HIT_FILE;
  const std::string none = SEARCH_NONE_FILE;
  const std::int64_t record_pos = SEARCH_FILE_BYTES - RECORD_FROM_END;
  append_filler(hit, SEARCH_FILE_BYTES, 1);
  DocumentRecord record = vellix_document_record;
  record.key_tag = shipped_key_tag();
  write_at(hit, record_pos, &record, sizeof record);
  append_filler(none, SEARCH_FILE_BYTES, 1);
  warm(hit);
  warm(none);

  const auto search_side = [](const std::string& name, std::optional<std::int64_t> expected) {
    return Side{[] { fresh_console(); },
                [name, expected] {
                  const std::optional<std::int64_t> found = search_file(name);
                  if (found != expected)
                    throw std::runtime_error("the search answered " +
                                             (found ? std::to_string(*found) : "no record") +
                                             ", expected " +
                                             (expected ? std::to_string(*expected) : "none"));
                }};
  };
  const auto cat_side = [](const std::string& name) {
    return Side{[] {}, [name] { run_tool({"cat", name}, true); }};
  };
  measure("record search, 64 MiB, record near the end, vs cat", search_side(hit, record_pos),
          cat_side(hit));
  measure("record search, 64 MiB, no record, vs cat", search_side(none, std::nullopt),
          cat_side(none));
  remove_file(hit);
  remove_file(none);

  const std::string pairs = SEARCH_PAIRS_FILE;
  write_pairs(pairs, PAIRS_FILE_BYTES, tag_head(shipped_key_tag()).bytes);
  warm(pairs);
  measure("record search, 16 MiB of the tag's first two bytes, vs cat",
          search_side(pairs, std::nullopt), cat_side(pairs));
  remove_file(pairs);
}

// ---- the self-update --------------------------------------------------------------------

// A process that executes the file and is held stopped right after its exec, so that the
// file is a busy executable (Linux refuses to open it for writing) while it lives.
class BusyExecutable {
 public:
  explicit BusyExecutable(const std::string& path) {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // Never left running on its own: without the benchmark it would start on the
      // user's terminal.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
      execve(path.c_str(), argv, environ);
      _exit(127);
    }
    int status = 0;
    if (pid_ < 0 || waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status))
      throw std::runtime_error("cannot hold " + path + " as a running program");
    const int fd = open(path.c_str(), O_RDWR);
    if (fd >= 0) {
      close(fd);
      throw std::runtime_error(path + " is not busy while it runs");
    }
  }
  ~BusyExecutable() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  BusyExecutable(const BusyExecutable&) = delete;
  BusyExecutable& operator=(const BusyExecutable&) = delete;

 private:
  pid_t pid_ = -1;
};

// The record's position in a program file: where its whole key tag stands.
std::optional<std::int64_t> find_tag(const std::vector<std::uint8_t>& bytes) {
  const TagString key = shipped_key_tag();
  const auto* tag = reinterpret_cast<const std::uint8_t*>(&key);
  const auto it = std::search(bytes.begin(), bytes.end(), tag, tag + sizeof key);
  if (it == bytes.end()) return std::nullopt;
  return it - bytes.begin();
}

// After an update: the file keeps its length and mode, holds the document at the record's
// place, and nothing else was left in the directory.
void check_updated(const std::string& path, std::int64_t record_pos,
                   const std::vector<std::string>& expected_files) {
  const std::vector<std::uint8_t> bytes = read_all(path);
  if (static_cast<std::int64_t>(bytes.size()) != UPDATE_FILE_BYTES)
    note("update: the program file is " + std::to_string(bytes.size()) +
         " bytes afterwards, not 64 MiB");
  DocumentRecord stored;
  if (static_cast<std::int64_t>(bytes.size()) >= record_pos + static_cast<std::int64_t>(RECORD_SIZE)) {
    std::memcpy(&stored, bytes.data() + record_pos, sizeof stored);
    const DocumentRecord& shown = vellix_document_record;
    bool same = stored.key_tag == shipped_key_tag() &&
                static_cast<std::int16_t>(stored.last_line) == static_cast<std::int16_t>(shown.last_line);
    for (int i = 0; i < RECORD_LINES; ++i) same = same && stored.lines[i] == shown.lines[i];
    if (!same) note("update: the record in the program file does not hold the document");
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || (st.st_mode & 0777) != 0755)
    note("update: the program file lost its mode 0755");
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected_files.begin(), expected_files.end(), name) == expected_files.end())
      note("update: " + name + " was left in the directory");
  }
}

void bench_update() {
  const std::string program = PROGRAM_FILE;
  const std::string cp_copy = PROGRAM_CP_FILE;
  fs::copy_file(VELLIX_BINARY, program, fs::copy_options::overwrite_existing);
  fs::permissions(program, fs::perms(0755));
  const std::optional<std::int64_t> record_pos = find_tag(read_all(program));
  if (!record_pos) {
    note("update: the built vellix holds no record; not measured");
    return;
  }
  append_filler(program, UPDATE_FILE_BYTES, 2);
  warm(program);
  const std::string host_path = fs::absolute(program).string();
  // As the stamped program starts: the record is found at the first position tried.
  const std::int32_t stamped = static_cast<std::int32_t>(*record_pos - 1);

  std::unique_ptr<BusyExecutable> busy;
  const Side ours{[&] {
                    fresh_console();
                    test_seams::set_own_path(host_path);
                    vellix_document_record.position_before_record = stamped;
                    busy = std::make_unique<BusyExecutable>(program);
                  },
                  [] {
                    ViewerState state;
                    store_document(state);
                  },
                  [&] { busy.reset(); }};
  const Side peer{[&] { remove_file(cp_copy); }, [&] { run_tool({"cp", program, cp_copy}, false); }};
  measure("update of a 64 MiB program file (busy), vs cp", ours, peer);
  // The update flushes its copy and the directory before it returns, which cp never does;
  // this row shows what that flush costs on the same disk.
  const Side peer_flushed{[&] { remove_file(cp_copy); },
                          [&] {
                            run_tool({"cp", program, cp_copy}, false);
                            run_tool({"sync", cp_copy, "."}, false);
                          }};
  measure("update of a 64 MiB program file (busy), vs cp + sync", ours, peer_flushed);
  busy.reset();
  check_updated(program, *record_pos, {program, cp_copy});
  note("update: store_document run in-process on a copy of the built vellix padded to 64 MiB, "
       "while a stopped process executes that copy; the record's stored position as stamped");
  remove_file(program);
  remove_file(cp_copy);
}

// ---- the block scan and the file copy -----------------------------------------------------

void bench_scan_and_copy() {
  const std::string source = MENU_FILE;
  const std::string ours_copy = MENU_COPY_FILE;
  const std::string cp_copy = MENU_CP_FILE;
  append_filler(source, SCAN_FILE_BYTES, 3);
  warm(source);

  // A file without a block: the scan reads to the end and the routine ends the program
  // through its fatal box, which the scripted Enter closes.
  const auto scan_side = [](const std::string& name) {
    const auto state = std::make_shared<upgrade::UpgradeState>();
    return Side{[] { fresh_console({ENTER_KEY}); },
                [name, state] {
                  try {
                    upgrade::read_old_block(*state, name);
                  } catch (const test_seams::ProgramExit& end) {
                    if (end.exit_code == 7) return;
                    throw;
                  }
                  throw std::runtime_error("read_old_block found a block in a file without one");
                },
                [state] {
                  if (state->menu_file.is_open()) dos::close(state->menu_file);
                  dos::io_result();
                }};
  };
  const auto cat_side = [](const std::string& name) {
    return Side{[] {}, [name] { run_tool({"cat", name}, true); }};
  };
  measure("block scan, 256 MiB, no block, vs cat", scan_side(source), cat_side(source));

  const std::string pairs = MENU_PAIRS_FILE;
  write_pairs(pairs, PAIRS_FILE_BYTES, upgrade::CANDIDATE_FIRST_BYTES);
  warm(pairs);
  measure("block scan, 16 MiB of the tag's first two bytes, vs cat", scan_side(pairs),
          cat_side(pairs));
  remove_file(pairs);

  static_assert(COPY_FILE_BYTES == SCAN_FILE_BYTES, "the copy reuses the scan's file");
  const Side copy{[&] {
                    remove_file(ours_copy);
                    fresh_console();
                  },
                  [&] { upgrade::copy_file(upgrade::RunMode::terminal, source, ours_copy); }};
  const Side cp{[&] { remove_file(cp_copy); }, [&] { run_tool({"cp", source, cp_copy}, false); }};
  measure("file copy, 256 MiB, vs cp", copy, cp);
  if (!same_contents(source, ours_copy)) note("copy: the copy differs from its source");
  remove_file(source);
  remove_file(ours_copy);
  remove_file(cp_copy);
}

// ---- the whole upgrade --------------------------------------------------------------------

// A configuration block with the tag and banner given, the rest zeros.
upgrade::MenuConfigBlock config_block(std::string_view tag, std::string_view banner) {
  upgrade::MenuConfigBlock block{};
  block.key_tag.assign(tag);
  block.banner.assign(banner);
  return block;
}

// zxxfer from the prompt to "Completed" on a menu and a distribution copy of 256 MiB each,
// both blocks near the end, so that the copy and both scans pass every byte and the flush
// writes the whole fresh copy out; against cp of the distribution copy, cat of both files
// and sync of the copy and the directory. The old menu is a hard link, so that its rename
// to the backup costs nothing to set up.
void bench_whole_upgrade() {
  const std::int64_t block_at = UPGRADE_FILE_BYTES - BLOCK_FROM_END;
  append_filler(DISTRIBUTION_FILE, UPGRADE_FILE_BYTES, 5);
  const upgrade::MenuConfigBlock fresh = config_block(upgrade::RELEASE_TAG, upgrade::RELEASE_BANNER);
  write_at(DISTRIBUTION_FILE, block_at, &fresh, sizeof fresh);
  append_filler(OLD_MENU_FILE, UPGRADE_FILE_BYTES, 6);
  upgrade::MenuConfigBlock old =
      config_block("Zentorix \xAE*\xAF V2.10 \xAE\xAF 17 Nov 1987", "Zentorix - Ver. 2.10");
  std::memset(old.opaque_head, 'o', sizeof old.opaque_head);
  write_at(OLD_MENU_FILE, block_at, &old, sizeof old);
  warm(DISTRIBUTION_FILE);
  warm(OLD_MENU_FILE);

  const auto clear = [] {
    remove_file(UPGRADED_FILE);
    remove_file(BACKUP_FILE);
    remove_file(UPGRADE_CP_FILE);
    run_tool({"sync"}, false);
  };
  const std::vector<std::uint8_t> keys = {ENTER_KEY, 'm', 'e', 'n', 'u', ENTER_KEY, ENTER_KEY};
  // The fresh copy must hold the old block's bytes under the new tag.
  const auto check = [&] {
    upgrade::MenuConfigBlock stored{};
    std::ifstream in(UPGRADED_FILE, std::ios::binary);
    in.seekg(block_at);
    in.read(reinterpret_cast<char*>(&stored), sizeof stored);
    if (!in || !(stored.key_tag == fresh.key_tag) ||
        std::memcmp(stored.opaque_head, old.opaque_head, sizeof old.opaque_head) != 0)
      throw std::runtime_error("the fresh copy does not hold the stamped old block");
  };
  const Side ours{[&] {
                    clear();
                    fs::create_hard_link(OLD_MENU_FILE, UPGRADED_FILE);
                    fresh_console(keys);
                  },
                  [] {
                    try {
                      upgrade::UpgradeState state;
                      upgrade::run_on_terminal(state);
                    } catch (const test_seams::ProgramExit& end) {
                      if (end.exit_code == 0) return;
                      throw;
                    }
                  },
                  check};
  const Side peer{clear, [] {
                    run_tool({"cp", DISTRIBUTION_FILE, UPGRADE_CP_FILE}, false);
                    run_tool({"cat", OLD_MENU_FILE}, true);
                    run_tool({"cat", UPGRADE_CP_FILE}, true);
                    run_tool({"sync", UPGRADE_CP_FILE, "."}, false);
                  }};
  measure("whole upgrade, 256 MiB, vs cp + cat + sync", ours, peer);

  note("whole upgrade: upgrade::run_on_terminal in-process from the version box to \"Completed\"; each "
       "run of either side starts after a sync");
  for (const char* name : {DISTRIBUTION_FILE, OLD_MENU_FILE, UPGRADED_FILE, BACKUP_FILE,
                           UPGRADE_CP_FILE})
    remove_file(name);
}

// ---- the UTF-8 text of the shipped document ----------------------------------------------

// vellix --export --utf8 and --import --utf8 of the shipped document as processes, against
// iconv turning the same text from code page 437 into UTF-8 and back. The import stores the
// document in the program file (a copy of it flushed to the disk and renamed), which iconv
// does not; a second row sets that against iconv followed by cp and sync of the program.
void bench_utf8_text() {
  const std::string program = fs::absolute(TEXT_PROGRAM_FILE).string();
  fs::copy_file(VELLIX_BINARY, program, fs::copy_options::overwrite_existing);
  fs::permissions(program, fs::perms(0755));
  run_tool({program, "--export", SHIPPED_TEXT_FILE}, false);
  run_tool({program, "--export", "--utf8", SHIPPED_UTF8_FILE}, false);
  warm(program);
  const Side export_ours{[] {}, [&] { run_tool({program, "--export", "--utf8", "-"}, true); }};
  const Side export_peer{[] {}, [] {
                           run_tool({"iconv", "-f", "CP437", "-t", "UTF-8", SHIPPED_TEXT_FILE},
                                    true);
                         }};
  measure("vellix --export --utf8 of the shipped document, vs iconv", export_ours, export_peer);

  const std::vector<std::uint8_t> before = read_all(program);
  const Side import_ours{[] {}, [&] {
                           run_tool({program, "--import", "--utf8", SHIPPED_UTF8_FILE}, false);
                         }};
  const Side import_peer{[] {}, [] {
                           run_tool({"iconv", "-f", "UTF-8", "-t", "CP437", SHIPPED_UTF8_FILE},
                                    true);
                         }};
  measure("vellix --import --utf8 of the shipped document, vs iconv", import_ours, import_peer);
  const Side import_peer_stored{[] { remove_file(TEXT_PROGRAM_CP_FILE); }, [&] {
                                  run_tool({"iconv", "-f", "UTF-8", "-t", "CP437",
                                            SHIPPED_UTF8_FILE}, true);
                                  run_tool({"cp", program, TEXT_PROGRAM_CP_FILE}, false);
                                  run_tool({"sync", TEXT_PROGRAM_CP_FILE, "."}, false);
                                }};
  measure("vellix --import --utf8 of the shipped document, vs iconv + cp + sync", import_ours,
          import_peer_stored);
  if (read_all(program) != before) note("utf8: the import changed the program file");
  note("utf8: the built vellix run as a process on the shipped document (" +
       std::to_string(fs::file_size(SHIPPED_UTF8_FILE)) + " bytes of UTF-8); its import writes "
       "the program file (" + std::to_string(before.size() / 1024) + " KiB) anew, flushed");
  for (const char* name :
       {TEXT_PROGRAM_FILE, TEXT_PROGRAM_CP_FILE, SHIPPED_TEXT_FILE, SHIPPED_UTF8_FILE})
    remove_file(name);
}

// ---- vellix --edit --------------------------------------------------------------------

// vellix --edit with an editor that changes one line (a new text at each run, so that every
// run stores), against what it replaces: --export, the same editor on the file, --import,
// run as three commands. Both in a UTF-8 locale, so both exchange UTF-8 text.
void bench_edit() {
  const std::string program = fs::absolute(TEXT_PROGRAM_FILE).string();
  fs::copy_file(VELLIX_BINARY, program, fs::copy_options::overwrite_existing);
  fs::permissions(program, fs::perms(0755));
  const std::string editor = fs::absolute(EDITOR_FILE).string();
  {
    std::ofstream script(editor);
    script << "#!/bin/sh\nsed -i \"2s/.*/edited $$/\" \"$1\"\n";
  }
  fs::permissions(editor, fs::perms(0755));
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("EDITOR", editor.c_str(), 1);
  unsetenv("VISUAL");
  warm(program);
  const Side ours{[] {}, [&] { run_tool({program, "--edit"}, false); }};
  const Side peer{[] {}, [&] {
                    run_tool({program, "--export", "--utf8", EDITED_FILE}, false);
                    run_tool({editor, EDITED_FILE}, false);
                    run_tool({program, "--import", "--utf8", EDITED_FILE}, false);
                  }};
  measure("vellix --edit changing one line, vs --export + the edit + --import", ours, peer);
  note("edit: the built vellix as a process on the shipped document, the editor a sed script "
       "that changes line 2; each run stores the document (the program file written anew, "
       "flushed)");
  unsetenv("EDITOR");
  for (const char* name : {TEXT_PROGRAM_FILE, EDITOR_FILE, EDITED_FILE}) remove_file(name);
}

std::string format_ms(const std::optional<double>& ms) {
  if (!ms) return "failed";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", *ms);
  return text;
}

std::string format_ratio(const Row& row) {
  if (!row.ours_ms || !row.peer_ms || *row.peer_ms <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", *row.ours_ms / *row.peer_ms);
  return text;
}

void print_table() {
  std::size_t width = std::string("figure").size();
  for (const Row& row : rows) width = std::max(width, row.figure.size());
  std::printf("%-*s | %10s | %10s | %s\n", static_cast<int>(width), "figure", "ours", "peer",
              "ratio");
  for (const Row& row : rows)
    std::printf("%-*s | %10s | %10s | %s\n", static_cast<int>(width), row.figure.c_str(),
                format_ms(row.ours_ms).c_str(), format_ms(row.peer_ms).c_str(),
                format_ratio(row).c_str());
  for (const std::string& text : notes) std::printf("note: %s\n", text.c_str());
  std::printf("note: wall-clock medians of %d runs, page cache warm; peers run as processes\n",
              REPEATS);
  std::printf("note: files of pseudo-random bytes: a tag's first two bytes about once per "
              "64 KiB; the 16 MiB files hold those two bytes and nothing else\n");
}

}  // namespace

// With arguments, only the named groups run (search, update, upgrade, whole, utf8, edit), for profiling
// one.
int main(int argc, char** argv) {
  const auto wanted = [argc, argv](const char* group) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], group) == 0) return true;
    return false;
  };
  TempDir dir;
  if (chdir(dir.path().c_str()) != 0) {
    std::perror("file_bench: chdir");
    return 1;
  }
  remove_files_on_signals(dir.path());
  if (wanted("search")) bench_record_search();
  if (wanted("update")) bench_update();
  if (wanted("upgrade")) bench_scan_and_copy();
  if (wanted("whole")) bench_whole_upgrade();
  if (wanted("utf8")) bench_utf8_text();
  if (wanted("edit")) bench_edit();
  if (chdir("/") != 0) std::perror("file_bench: chdir");
  print_table();
  return 0;
}
