// vellix --edit: the document goes to a private temporary file in the locale's text (the
// UTF-8 export's form in a UTF-8 locale, F6's code page 437 otherwise), the user's editor
// runs on it, and what it leaves is read back by the import's rules into a scratch copy of
// the record. A text the import refuses is named by line and column, and the user may edit
// it again; a changed text is stored by the update that Esc runs after F9. The temporary
// file goes at every end.
#include "viewer/edit.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "common/script_use.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/editor_run.h"
#include "platform/pc/program.h"
#include "viewer/exchange.h"
#include "viewer/record.h"
#include "viewer/selfupdate.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

// The place of the program file's probe in the run-time error line.
constexpr std::uint32_t SITE_PROBE_PROGRAM_FILE = 0x0E50'0010;

// Exit codes: a text refused and left; the editor failed (a failure reported here).
constexpr int EXIT_REFUSED = 2;
constexpr int EXIT_FAILED = 7;

[[noreturn]] void leave(std::string_view line, int exit_code) {
  script::write_error_line(line);
  platform::halt(exit_code);
}

// Whether the imported document is the stored one: the same last line and lines up to it.
bool same_document(const DocumentRecord& a, const DocumentRecord& b) {
  if (a.last_line != b.last_line) return false;
  for (int index = 0; index <= last_line_in_bounds(a); ++index) {
    const LineString& x = a.lines[index];
    const LineString& y = b.lines[index];
    if (x.length() != y.length() || std::memcmp(x.chars, y.chars, x.length()) != 0) return false;
  }
  return true;
}

// The editor's end, when it is not a plain 0: nothing is read back.
void check_editor_end(const platform::EditorEnd& end) {
  const std::string editor = "the editor '" + end.editor + "'";
  if (!end.started) leave("vellix: cannot start " + editor + ": " + end.error, EXIT_FAILED);
  if (end.signal != 0)
    leave("vellix: " + editor + " was ended by signal " + std::to_string(end.signal) +
              "; the document is unchanged",
          EXIT_FAILED);
  if (end.exit_code != 0)
    leave("vellix: " + editor + " ended with exit status " + std::to_string(end.exit_code) +
              "; the document is unchanged",
          EXIT_FAILED);
}

// A program file that the update could not rewrite (read-only, in a directory this user
// cannot write) stops the run before the user edits for nothing, with the update's own
// run-time error.
void probe_program_file() {
  const std::string& own = platform::own_path();
  if (own.empty()) return;  // the update says so in its own words
  dos::UntypedFile program;
  program.probe_only = true;
  dos::assign_host_path(program, own);
  dos::reset(program, 1);
  dos::io_check(SITE_PROBE_PROGRAM_FILE);
  dos::close(program);
  dos::io_check(SITE_PROBE_PROGRAM_FILE);
}

// After a refusal: edit again (true) or leave without changes. Without a terminal to ask
// at, it leaves.
bool edit_again() {
  if (!platform::input_is_terminal()) return false;
  for (;;) {
    std::fputs("What now? (e)dit again or (q)uit without changes [e]: ", stderr);
    std::fflush(stderr);
    const std::optional<std::string> answer = platform::read_input_line();
    console::check_break();
    if (!answer) return false;
    if (answer->empty() || *answer == "e" || *answer == "E") return true;
    if (*answer == "q" || *answer == "Q") return false;
  }
}

}  // namespace

void edit_document() {
  script::start();
  ViewerState state;
  name_export_file(state.export_file);
  state.messages_to_standard_error = true;
  probe_program_file();

  const platform::TemporaryFile temporary = platform::make_temporary_file("vellix-", ".txt");
  if (temporary.path.empty())
    leave("vellix: cannot make a temporary file: " + temporary.error, EXIT_FAILED);
  // Once the text is checked, the temporary file holds the only copy of the user's work
  // until the update has stored it: an update that fails keeps the file and names it.
  auto keep_text = std::make_shared<bool>(false);
  platform::add_end_hook([path = temporary.path, keep_text] {
    if (*keep_text) {
      script::write_error_line("vellix: the edited text is kept in " + path);
      return;
    }
    platform::remove_temporary_file(path);
  });

  ExportFile& file = state.export_file;
  file.path = temporary.path;
  file.target = ExchangeTarget::HostPath;
  file.form = platform::host_text_is_utf8() ? TextForm::Utf8 : TextForm::Cp437;
  export_text(state);
  if (state.messages_written != 0) leave(dos::failure_line("vellix"), EXIT_FAILED);

  // The import is read into a copy of the record, so that a refused or unchanged text
  // leaves the document as it is.
  auto edited = std::make_unique<DocumentRecord>();
  for (;;) {
    check_editor_end(platform::run_editor(temporary.path));
    console::check_break();
    std::memcpy(edited.get(), &state.document, sizeof(DocumentRecord));
    ViewerState check{*edited};
    check.export_file = file;
    check.messages_to_standard_error = true;
    import_text(check);
    if (check.refusal) {
      script::write_error_line(refusal_line(check));
      if (edit_again()) continue;
      leave("vellix: the document is unchanged", EXIT_REFUSED);
    }
    if (!check.imported) leave(dos::failure_line("vellix"), EXIT_FAILED);
    if (check.lines_cut != 0)
      script::write_error_line(
          "vellix: " + temporary.path + ": " + std::to_string(check.lines_cut) +
          (check.lines_cut == 1 ? " line" : " lines") + " cut at 79 characters, from line " +
          std::to_string(check.first_line_cut));
    break;
  }
  if (same_document(*edited, state.document))
    leave("vellix: no changes made to the document", 0);
  std::memcpy(&state.document, edited.get(), sizeof(DocumentRecord));
  state.imported = true;
  *keep_text = true;
  store_document(state);
  *keep_text = false;
  platform::halt(0);
}

}  // namespace viewer
