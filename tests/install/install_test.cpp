// make install, run into temporary directories: which files it places with which modes
// under DESTDIR and the prefix, and that an installed vellix, also a stripped one, still
// finds its document record, rewrites it and shows the new document at its next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vellix_screens.h"
#include "support/file_bytes.h"
#include "support/tmux_harness.h"

namespace {

namespace fs = std::filesystem;
using tmux_harness::Screen;
using tmux_harness::Session;
using tmux_harness::TempDir;
using vellix_screens::record_position;
using vellix_screens::stored_offset;

const std::string CORRUPTED = "File corrupted";

using file_bytes::read_all;
using file_bytes::write_all;

// Runs a shell line; answers its exit status and what it wrote to both outputs.
std::pair<int, std::string> shell(const std::string& line) {
  return tmux_harness::run_capture({"sh", "-c", line + " 2>&1"});
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// cmake --install of the build tree, with DESTDIR in the environment where one is given.
void install(const std::string& destdir, const std::string& prefix, bool strip = false) {
  std::string line = destdir.empty() ? "env -u DESTDIR " : "DESTDIR=" + quoted(destdir) + " ";
  line += quoted(CMAKE_COMMAND_PATH) + " --install " + quoted(BUILD_DIR) + " --prefix " +
          quoted(prefix) + (strip ? " --strip" : "");
  auto [status, output] = shell(line);
  ASSERT_EQ(status, 0) << line << "\n" << output;
}

// Every file below root (relative path) with its permission bits.
std::map<std::string, unsigned> files_below(const std::string& root) {
  std::map<std::string, unsigned> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_directory()) continue;
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    files[fs::relative(e.path(), root).string()] =
        S_ISREG(st.st_mode) ? static_cast<unsigned>(st.st_mode & 07777) : 0xFFFFu;
  }
  return files;
}

const std::map<std::string, unsigned> installed_files = {
    {"bin/vellix", 0755},
    {"bin/zxxfer", 0755},
    {"share/man/man1/vellix.1", 0644},
    {"share/man/man1/zxxfer.1", 0644},
    {"share/bash-completion/completions/vellix", 0644},
    {"share/bash-completion/completions/zxxfer", 0644},
};

// Whether the ELF file still names a symbol table section among its section names.
bool has_symbol_table(const std::string& path) {
  return read_all(path).find(std::string(".symtab\0", 8)) != std::string::npos;
}

// DESTDIR and the prefix decide where the files go; nothing else is installed, the programs
// are the built files byte for byte (the record's stamp is not lost to a relink) and the
// pages are the ones in the tree.
TEST(Install, PlacesBothProgramsAndTheirPages) {
  TempDir dir("install-files");
  struct Case {
    const char* what;
    std::string destdir;
    std::string prefix;
    std::string root;  // where the prefix lands
  };
  const std::vector<Case> cases = {
      {"DESTDIR and a prefix", dir.path() + "/stage", "/opt/vz", dir.path() + "/stage/opt/vz"},
      {"a prefix alone", "", dir.path() + "/usr", dir.path() + "/usr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    install(c.destdir, c.prefix);
    if (HasFatalFailure()) return;
    // Below DESTDIR the prefix's own directories come first.
    std::map<std::string, unsigned> wanted;
    const std::string under =
        c.destdir.empty() ? "" : fs::relative(c.root, c.destdir).string() + "/";
    for (const auto& [name, mode] : installed_files) wanted[under + name] = mode;
    EXPECT_EQ(files_below(c.destdir.empty() ? c.root : c.destdir), wanted);
    // Whole program files compared as one answer: a difference would print megabytes.
    EXPECT_TRUE(read_all(c.root + "/bin/vellix") == read_all(VELLIX_BINARY));
    EXPECT_TRUE(read_all(c.root + "/bin/zxxfer") == read_all(ZXXFER_BINARY));
    for (const char* page : {"vellix.1", "zxxfer.1"})
      EXPECT_TRUE(read_all(c.root + "/share/man/man1/" + page) ==
                  read_all(std::string(SOURCE_DIR) + "/man/" + page))
          << page;
  }
}

class InstalledVellix : public ::testing::Test {
 protected:
  // Starts a program by its path, in the work directory, and waits for its first page.
  std::unique_ptr<Session> start(const std::string& program) {
    auto s = std::make_unique<Session>(
        tmux_harness::SessionOptions{.command = program, .workdir = work_.path()});
    EXPECT_TRUE(s->wait_for_text("Top Of File")) << s->capture().text();
    return s;
  }

  // Imports vellix.TXT through the command bar and ends with Esc; answers the exit code.
  std::optional<int> import_and_end(Session& s) {
    s.send_keys({"F1"});
    EXPECT_TRUE(s.wait_for_text("F6:Dump Text")) << s.capture().text();
    s.send_keys({"F9"});
    EXPECT_TRUE(s.wait_until([](const Screen& screen) {
      return screen.row_text(25).find(" Of File:") != std::string::npos;
    })) << s.capture().text();
    s.send_keys({"Escape"});
    return s.wait_exit();
  }

  static bool shown(const Session& s, const std::string& text) {
    for (const std::string& line : s.history_lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  TempDir dir_{"install-vellix"};
  TempDir work_{"install-work"};
};

// The installed program as it is, stripped afterwards with strip, and installed with
// cmake --install --strip: each keeps its record where the build stamped it, finds it at
// Esc after an import, and shows the imported document at its next start.
TEST_F(InstalledVellix, FindsAndRewritesItsRecordAlsoWhenStripped) {
  const bool have_strip = shell("command -v strip").first == 0;
  struct Case {
    const char* what;
    bool install_strip;
    bool strip_after;
  };
  const std::vector<Case> cases = {{"installed", false, false},
                                   {"stripped with strip after the install", false, true},
                                   {"installed with --strip", true, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    if (c.strip_after && !have_strip) {
      ADD_FAILURE() << "strip (binutils) is not installed";
      continue;
    }
    const std::string prefix = dir_.path() + "/prefix" + std::to_string(i);
    install("", prefix, c.install_strip);
    if (HasFatalFailure()) return;
    const std::string program = prefix + "/bin/vellix";
    if (c.strip_after) {
      auto [status, output] = shell("strip " + quoted(program));
      ASSERT_EQ(status, 0) << output;
    }
    if (c.install_strip || c.strip_after) {
      EXPECT_FALSE(has_symbol_table(program));
      EXPECT_LT(fs::file_size(program), fs::file_size(VELLIX_BINARY));
    }

    // The stripping left the record and the stamped position together.
    const std::string before = read_all(program);
    const std::size_t record = record_position(before);
    ASSERT_NE(record, std::string::npos);
    EXPECT_EQ(record, record_position(read_all(VELLIX_BINARY)));
    EXPECT_EQ(stored_offset(before, record), static_cast<std::int32_t>(record) - 1);

    const std::string title = std::string("Installed and ") + c.what;
    write_all(work_.path() + "/vellix.TXT", title + "\r\nThe first line\r\n");
    {
      auto s = start(program);
      EXPECT_EQ(import_and_end(*s), 0) << s->capture().text();
      EXPECT_FALSE(shown(*s, CORRUPTED)) << s->capture().text();
    }
    {
      auto s = start(program);
      EXPECT_TRUE(s->wait_until([&](const Screen& screen) {
        return screen.row_text(1).rfind(title, 0) == 0 &&
               screen.row_text(2).rfind("The first line", 0) == 0;
      })) << s->capture().text();
      s->send_keys({"Escape"});
      EXPECT_EQ(s->wait_exit(), 0);
    }

    // The record stayed where it was, with its position stored; the program file kept its
    // mode, and no private copy was left beside it.
    const std::string after = read_all(program);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(record_position(after), record);
    EXPECT_EQ(stored_offset(after, record), static_cast<std::int32_t>(record) - 1);
    EXPECT_EQ(vellix_screens::read_document(program).lines[0], title);
    EXPECT_EQ(files_below(prefix + "/bin"),
              (std::map<std::string, unsigned>{{"vellix", 0755}, {"zxxfer", 0755}}));
  }
}

// Installed by root into a directory of root's, the program is run by another user: the
// rewrite at Esc cannot make its private copy there, so it stops with run-time error 5, the
// program file stays as it was and nothing is left beside it.
TEST_F(InstalledVellix, AnotherUserCannotRewriteARootInstall) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to install as root and run as another user";
  if (shell("command -v setpriv").first != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";
  const std::string prefix = dir_.path() + "/usr";
  install("", prefix);
  if (HasFatalFailure()) return;
  const std::string program = prefix + "/bin/vellix";
  // The other user reaches the program and works in a directory of its own.
  for (const std::string& d : {dir_.path(), prefix, work_.path()}) ::chmod(d.c_str(), 0755);
  ASSERT_EQ(::chown(work_.path().c_str(), 65534, 65534), 0);
  if (shell("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " + quoted(program))
          .first != 0)
    GTEST_SKIP() << "the other user cannot reach " << program;
  write_all(work_.path() + "/vellix.TXT", "Never stored\r\n");
  const std::string before = read_all(program);

  auto s = start("setpriv --reuid=65534 --regid=65534 --clear-groups " + quoted(program));
  EXPECT_EQ(import_and_end(*s), 5) << s->capture().text();
  EXPECT_TRUE(shown(*s, "Runtime error 005 at ")) << s->capture().text();
  EXPECT_TRUE(read_all(program) == before);
  EXPECT_EQ(files_below(prefix + "/bin"),
            (std::map<std::string, unsigned>{{"vellix", 0755}, {"zxxfer", 0755}}));
}

}  // namespace
