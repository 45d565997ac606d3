// The viewer's state for one run, its key codes and status texts, and the screen and
// keyboard routines that the whole viewer shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/pc/console.h"
#include "platform/pc/screen_memory.h"
#include "viewer/record.h"

namespace viewer {

// Key codes: the character of an ordinary key, the scan code of an extended one.
namespace keys {
constexpr std::uint8_t ENTER = 13;
constexpr std::uint8_t ESC = 27;
constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t F6 = 0x40;
constexpr std::uint8_t F9 = 0x43;
constexpr std::uint8_t HOME = 0x47;
constexpr std::uint8_t UP = 0x48;
constexpr std::uint8_t PGUP = 0x49;
constexpr std::uint8_t END = 0x4F;
constexpr std::uint8_t DOWN = 0x50;
constexpr std::uint8_t PGDN = 0x51;
}  // namespace keys

// The three status texts, 79 characters each.
extern const std::string_view STATUS_TOP_OF_FILE;
extern const std::string_view STATUS_MID_OF_FILE;
extern const std::string_view STATUS_END_OF_FILE;

// Where the export and the import find their file: the named file with the export's backup
// (the command bar's way), the named file alone, the standard output and input, or a host
// path (the private file of an edit).
enum class ExchangeTarget { NamedWithBackup, Named, StandardStreams, HostPath };

// The form of the exchanged text: code page 437 bytes with CR LF (F6 and F9), or UTF-8 with
// each byte as the glyph the screen shows and LF line ends (for scripts).
enum class TextForm { Cp437, Utf8 };

// The text file of the export and the import and the parts of the program's name it is
// made of.
struct ExportFile {
  std::string path;  // at most 79 characters: the file the export writes and the import reads
  std::string name;  // at most 8: the program's name, which the file takes
  ExchangeTarget target = ExchangeTarget::NamedWithBackup;
  TextForm form = TextForm::Cp437;
};

// A UTF-8 text line that code page 437 cannot hold: where, and what.
struct Refusal {
  int line = 0;
  std::size_t column = 0;
  std::string what;  // "'日' has no code page 437 byte", "is not UTF-8"
};

// The screen and cursor the user had at start, given back at the end.
struct SavedScreen {
  std::uint8_t cells[platform::VIDEOLEN] = {};
  std::int16_t row = 1;
  std::int16_t col = 1;
};

// Everything one run of the viewer keeps between its steps.
struct ViewerState {
  DocumentRecord& document = vellix_document_record;  // the record shown and edited
  std::int16_t top_line = 1;           // index of the document line shown on row 2
  bool imported = false;               // set by an import; the self-update runs at the end
  ExportFile export_file;
  // The text file of the export and the import; open only while one of them runs.
  dos::TextFile exchange_file;
  // The program file while the self-update has it open. An end in the middle leaves it to
  // the file layer's own cleanup at exit, as any open file.
  dos::UntypedFile program_file;
  std::uint16_t attributes[7] = {};    // the active attribute table, entries 1 to 7
  SavedScreen user_screen;
  std::string status_text;             // at most 79 characters: the next full redraw's row 25
  std::string command_bar_text;        // at most 79 characters: the command bar
  std::uint16_t video_segment = 0xB800;  // 0xB000 (monochrome) or 0xB800
  // A run from a script has no screen: show_status shows nothing, and show_message writes
  // its message to standard error and waits for no key (it answers no key).
  bool messages_to_standard_error = false;
  int messages_written = 0;  // how many messages went to standard error so far
  // What the import refused: the import stopped there, nothing of it counts.
  std::optional<Refusal> refusal;
  int lines_cut = 0;        // lines the import cut at 79 characters
  int first_line_cut = 0;   // the first of them, counted from 1
};

// Parks the cursor on a block drawn at col, row, so that no blinking cursor shows.
void hide_cursor(const ViewerState& state, int col, int row);
// Keeps the user's screen and cursor in the state; restore_user_screen gives them back.
void save_user_screen(ViewerState& state);
void restore_user_screen(const ViewerState& state);
// The text padded with blanks or cut to the width (at most 80).
std::string pad_right(std::string_view text, int width);
// The text centred in the width (at most 80).
std::string center(std::string_view text, int width);
// Waits for a key and answers its code (an extended key's scan code); Ctrl-C ends the run.
std::uint8_t wait_for_key(const ViewerState& state);
// Whether the display is monochrome (video mode 7), which picks the attribute table.
bool is_monochrome();
// Draws the title on row 1 and the text on row 25.
void show_status(const ViewerState& state, std::string_view text);
// A message of the status row as a line of text: without the mark that opens it, the mark
// that closes it and the request for a key that a script cannot press.
std::string message_line(std::string_view msg);
// Shows the text on row 25 and answers the key that dismissed it (none from a script).
std::optional<std::uint8_t> show_message(ViewerState& state, std::string_view text);

// Start-up, the paging loop and the end: the whole run of the viewer on the console that
// the caller has started. Ends the program through halt.
[[noreturn]] void run_on_console();

}  // namespace viewer
