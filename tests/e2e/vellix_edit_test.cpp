// vellix --edit with scripted editors: the real binary copied into a temporary directory,
// the editor a small shell script that does to the text what a user would, the temporary
// file made in a directory of the test's own (TMPDIR) so that its mode and its removal can
// be seen. A refusal at a terminal is answered in tmux.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_paths.h"
#include "support/batch_run.h"
#include "support/file_bytes.h"
#include "support/tmux_harness.h"
#include "vellix_screens.h"

namespace {

using file_bytes::read_all;
using file_bytes::write_all;
using tmux_harness::TempDir;

// A copy of the program, a folder for the temporary file and the editors' scripts.
struct EditCopy {
  TempDir dir{"vellix-edit"};
  std::string program = tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  std::string tmp = make_dir("tmp");
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }

  std::string make_dir(const std::string& name) const {
    std::filesystem::create_directory(file(name));
    return file(name);
  }
  // An editor: a shell script run with the text's path as $1.
  std::string editor(const std::string& name, const std::string& body) const {
    const std::string path = file(name);
    write_all(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  batch_run::Result edit(const std::string& editor, const std::string& locale) const {
    batch_run::Options options;
    options.workdir = dir.path();
    options.env = {{"EDITOR", editor}, {"VISUAL", ""}, {"TMPDIR", tmp}, {"LC_ALL", locale}};
    return batch_run::run({program, "--edit"}, options);
  }
  std::string exported() const {
    return batch_run::run({program, "--export", "-"}, {.workdir = dir.path()}).out;
  }
  bool tmp_is_empty() const { return std::filesystem::is_empty(tmp); }
};

const std::string UNCHANGED = "vellix: the document is unchanged\n";

TEST(VellixEdit, ScriptedEditors) {
  struct Case {
    const char* what;
    std::string script;  // the editor's body; $1 is the text
    std::string locale;
    int exit_code;
    std::string err;         // standard error; {tmp} stands for the temporary file's path
    std::string shown_line;  // a line the next export holds, when the document changed
  };
  const std::string mode_note = "stat -c %a \"$1\" > \"$(dirname \"$0\")/mode\"; ";
  const std::vector<Case> cases = {
      {"changes a line (UTF-8)", mode_note + "sed -i '2s/.*/Edited \xE2\x96\x92 line/' \"$1\"",
       "C.UTF-8", 0, "", "Edited \xB1 line\r\n"},
      {"changes a line (code page 437, CR LF)", mode_note + "sed -i '2s/.*/Edited line\\r/' \"$1\"",
       "C", 0, "", "Edited line\r\n"},
      {"writes nothing new", mode_note + "touch \"$1\"", "C.UTF-8", 0,
       "vellix: no changes made to the document\n", ""},
      {"writes a letter code page 437 lacks", "echo 'x \xE6\x97\xA5' >> \"$1\"", "C.UTF-8", 2,
       "vellix: {tmp}: line 140, column 3: '\xE6\x97\xA5' has no code page 437 byte\n" + UNCHANGED,
       ""},
      {"writes a line too long", "printf '%0100d\\n' 0 >> \"$1\"", "C.UTF-8", 0,
       "vellix: {tmp}: 1 line cut at 79 characters, from line 140\n", std::string(79, '0') + "\r\n"},
      {"writes a 278th line", "for i in $(seq 139); do echo \"x$i\"; done >> \"$1\"", "C.UTF-8",
       0, "Warning: Text may be lost!\n", "\r\nx138\r\n"},
      {"exits 1", "echo changed > \"$1\"; exit 1", "C.UTF-8", 7,
       "vellix: the editor '{editor}' ended with exit status 1; the document is unchanged\n", ""},
      {"is killed", "echo changed > \"$1\"; kill -KILL $$", "C.UTF-8", 7, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditCopy copy;
    const std::string before = read_all(copy.program);
    const std::string editor = copy.editor("editor.sh", c.script);
    // The refusal names the temporary file, whose name is random: it is taken from the line.
    const batch_run::Result r = copy.edit(editor, c.locale);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.out, "");
    std::string err = c.err;
    if (const std::size_t at = err.find("{tmp}"); at != std::string::npos) {
      const std::size_t start = r.err.find(copy.tmp);
      ASSERT_NE(start, std::string::npos) << r.err;
      err.replace(at, 5, r.err.substr(start, r.err.find(':', start) - start));
    }
    if (const std::size_t at = err.find("{editor}"); at != std::string::npos)
      err.replace(at, 8, editor);
    if (std::string(c.what) == "is killed") {
      // The shell that runs the editor may end by the signal or report it as 128 + 9.
      EXPECT_TRUE(r.err.ends_with("; the document is unchanged\n")) << r.err;
    } else {
      EXPECT_EQ(r.err, err);
    }
    EXPECT_TRUE(copy.tmp_is_empty());
    if (c.shown_line.empty()) {
      EXPECT_TRUE(read_all(copy.program) == before);
    } else {
      EXPECT_NE(copy.exported().find(c.shown_line), std::string::npos);
    }
    if (std::filesystem::exists(copy.file("mode"))) {
      EXPECT_EQ(read_all(copy.file("mode")), "600\n");
    }
  }
}

// The editor named: VISUAL before EDITOR, a value with arguments read by the shell, and a
// file name that the shell must not read (the temporary folder's name holds a quote and a
// dollar sign).
TEST(VellixEdit, EditorValuesAndSafeFileNames) {
  EditCopy copy;
  const std::string odd_tmp = copy.make_dir("it's $HOME");
  const std::string editor =
      copy.editor("append.sh", "echo \"$2\" > \"$(dirname \"$0\")/args\"; echo \"$1\" >> \"$2\"");
  batch_run::Options options;
  options.workdir = copy.dir.path();
  options.env = {{"VISUAL", editor + " 'two words'"}, {"EDITOR", "false"}, {"TMPDIR", odd_tmp},
                 {"LC_ALL", "C.UTF-8"}};
  const batch_run::Result r = batch_run::run({copy.program, "--edit"}, options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The argument from VISUAL's value came first, as one word; the text's path after it.
  EXPECT_TRUE(read_all(copy.file("args")).starts_with(odd_tmp + "/vellix-")) << read_all(copy.file("args"));
  EXPECT_NE(copy.exported().find("two words\r\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(odd_tmp));
}

// A program file that cannot be rewritten is found before the editor runs, with the
// update's run-time error and the reason.
TEST(VellixEdit, ReadOnlyProgramFileStopsBeforeTheEditor) {
  EditCopy copy;
  const std::string editor = copy.editor("mark.sh", "touch \"$(dirname \"$0\")/ran\"");
  ::chmod(copy.program.c_str(), 0555);
  const batch_run::Result r = copy.edit(editor, "C.UTF-8");
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err, "Runtime error 005 at 0E50:0010.\nvellix: " + copy.program +
                       ": Permission denied\n");
  EXPECT_FALSE(std::filesystem::exists(copy.file("ran")));
  EXPECT_TRUE(copy.tmp_is_empty());
}

// At a terminal a refusal asks, as crontab -e does: the user edits again, and the mended
// text is stored.
TEST(VellixEdit, RefusalAtATerminalEditsAgain) {
  EditCopy copy;
  // The first run writes a letter code page 437 lacks; the second takes it out again.
  const std::string editor = copy.editor(
      "twice.sh",
      "if [ -e \"$(dirname \"$0\")/once\" ]; then sed -i 's/\xE6\x97\xA5/ok/' \"$1\"; "
      "else touch \"$(dirname \"$0\")/once\"; echo 'x \xE6\x97\xA5' >> \"$1\"; fi");
  tmux_harness::Session s({.command = "./vellix --edit; echo \"exit=$?\"; sleep 30",
                           .workdir = copy.dir.path(),
                           .env = {{"EDITOR", editor}, {"TMPDIR", copy.tmp}, {"LC_ALL", "C.UTF-8"}}});
  ASSERT_TRUE(s.wait_for_text("What now? (e)dit again or (q)uit without changes")) << s.capture().text();
  EXPECT_NE(s.capture().text().find("line 140, column 3"), std::string::npos);
  s.send_keys({"e", "Enter"});
  ASSERT_TRUE(s.wait_for_text("exit=0")) << s.capture().text();
  EXPECT_NE(copy.exported().find("x ok\r\n"), std::string::npos);
  EXPECT_TRUE(copy.tmp_is_empty());
}

// An update that fails after the edit (here another program put a copy with a damaged
// record in the program's place while the editor ran) keeps the edited text in its temporary file and names it, so that
// the user's work is not lost with it.
TEST(VellixEdit, AFailedUpdateKeepsTheEditedText) {
  EditCopy copy;
  const std::size_t record = vellix_screens::record_position(read_all(copy.program));
  ASSERT_NE(record, std::string::npos);
  const std::string editor = copy.editor(
      "damage.sh", "sed -i '2s/.*/Kept line/' \"$1\"; p=" + copy.program +
                       "; cp \"$p\" \"$p.new\"; printf X | dd of=\"$p.new\" bs=1 seek=" +
                       std::to_string(record + 5) + " conv=notrunc status=none; mv \"$p.new\" \"$p\"");
  const batch_run::Result r = copy.edit(editor, "C.UTF-8");
  EXPECT_EQ(r.exit_code, 7) << r.err;
  const std::string kept_note = "vellix: the edited text is kept in " + copy.tmp + "/";
  const std::size_t at = r.err.find(kept_note);
  ASSERT_NE(at, std::string::npos) << r.err;
  const std::string kept = r.err.substr(at + kept_note.size() - copy.tmp.size() - 1);
  const std::string kept_path = kept.substr(0, kept.find('\n'));
  EXPECT_NE(read_all(kept_path).find("Kept line"), std::string::npos) << kept_path;
}

}  // namespace
