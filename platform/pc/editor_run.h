// What an edit in the user's editor asks of the host: a private temporary file for the
// text, the editor run on it, and a question answered at the terminal. Declared here,
// defined by the host (platform/linux/editor_run.cpp, platform/windows/editor_run.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A new, empty file that only this user may read and write (mode 0600 on Linux), made
// under a fresh name (prefix, random letters, suffix) in the temporary directory
// ($TMPDIR, else /tmp). path is empty when none could be made; error then says why.
struct TemporaryFile {
  std::string path;
  std::string error;
};
TemporaryFile make_temporary_file(std::string_view prefix, std::string_view suffix);
void remove_temporary_file(const std::string& path);

// How the editor ended.
struct EditorEnd {
  std::string editor;    // the editor as it was named ($VISUAL, $EDITOR, editor, vi)
  bool started = false;  // false: it could not be started (error says why)
  int exit_code = -1;    // the code it ended with, when it ended by itself
  int signal = 0;        // the signal that ended it, else 0
  std::string error;
};
// Runs the user's editor on the file at path and waits for its end: $VISUAL, else $EDITOR
// (a value with arguments, "emacs -nw", runs through the shell with the file as "$1", never
// pasted into the command), else `editor`, else `vi` (Windows: notepad). The break keys
// typed at the terminal are the editor's while it runs.
EditorEnd run_editor(const std::string& path);

// Whether the standard input is a terminal, where a question can be answered.
bool input_is_terminal();
// The next line typed on the standard input, without its line end; none at its end.
std::optional<std::string> read_input_line();

}  // namespace platform
