// What vellix shows on an 80x25 terminal, as the end-to-end tests expect it: the rows 25
// of the viewer, whole expected screens written down as rows of text and attribute runs
// (attributes named by a legend), the comparison of a captured pane with them, and the
// document record read from a copy of the program file, for the tests of what it stores.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_bytes.h"
#include "support/tmux_harness.h"

namespace vellix_screens {

// The document as a program file holds it: line 0 the title, lines 1 to maxent the body.
struct Document {
  std::vector<std::string> lines;  // code page 437 bytes, all 277 slots
  int maxent = 0;
};

// The key tag that starts the record: its length byte 30 and the text, « and » as cp437.
inline std::string record_tag() {
  return std::string("\x1E") + "Vellix \xAE\xAF V1.20 \xAE\xAF 11 Nov 1988";
}

inline constexpr std::size_t RECORD_BYTES = 22225;
inline constexpr std::size_t OFFSET_AT = 22219;  // the stored position inside the record

// The record's position in a program file's bytes: the first place the tag stands with a
// whole record behind it; npos when there is none.
inline std::size_t record_position(const std::string& bytes) {
  const std::string tag = record_tag();
  for (std::size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1))
    if (bytes.size() - at >= RECORD_BYTES) return at;
  return std::string::npos;
}

// The file position stored in the record (little-endian, signed 32 bits).
inline std::int32_t stored_offset(const std::string& bytes, std::size_t record) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[record + OFFSET_AT + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

// Reads the record out of a program file. Nothing (an empty document) when there is none.
inline Document read_document(const std::string& program_file) {
  constexpr std::size_t lines_at = 31, slot = 80, maxent_at = 22223;
  const std::string bytes = file_bytes::read_all(program_file);
  Document doc;
  const std::size_t at = record_position(bytes);
  if (at == std::string::npos) return doc;
  for (std::size_t i = 0; i < 277; ++i) {
    std::size_t from = at + lines_at + i * slot;
    std::size_t length = static_cast<unsigned char>(bytes[from]);
    if (length > 79) length = 79;
    doc.lines.push_back(bytes.substr(from + 1, length));
  }
  doc.maxent = static_cast<std::int16_t>(
      static_cast<unsigned char>(bytes[at + maxent_at]) |
      (static_cast<unsigned char>(bytes[at + maxent_at + 1]) << 8));
  return doc;
}

// The glyph the terminal shows for a screen byte; only the bytes these screens use.
inline std::string glyph_of(unsigned char byte) {
  switch (byte) {
    case 0xDB: return "\u2588";  // the cursor block
    case 0xAE: return "\u00AB";
    case 0xAF: return "\u00BB";
    case 0xCD: return "\u2550";
    default: break;
  }
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  return "\uFFFD";  // a byte these tests do not expect in a document
}

// A legend names PC attributes by letters: 'S' status, 'b' body text and so on.
using Legend = std::map<int, char>;
inline const Legend colour_legend = {{0x1B, 'S'}, {0x0F, 'b'}, {0x07, '.'}, {0x70, 'c'}};
inline const Legend mono_legend = {{0x70, 'R'}, {0x0F, 'b'}, {0x07, '.'}};

// Rows of a screen written down: their text as the terminal shows it (UTF-8, the blanks
// at the end of a row left out), one row a line, and per row its attribute runs, one line
// each: a legend letter with the number of cells it covers, "b52 .": the last letter of a
// row without a number covers the rest of the row. Both texts begin with a line break.
struct Rows {
  std::string_view text;
  std::string_view runs;
};

// An expected screen: per row its 80 glyphs (UTF-8) and its 80 legend letters.
struct Expected {
  std::vector<std::string> rows;
  std::vector<std::string> letters;
};

// The lines of a written block, without the line break it begins with.
inline std::vector<std::string> block_lines(std::string_view block) {
  if (block.starts_with('\n')) block.remove_prefix(1);
  std::vector<std::string> lines;
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    lines.emplace_back(block.substr(0, end));
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
  }
  return lines;
}

// The number of glyphs in a UTF-8 text.
inline std::size_t glyph_count(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// One row of runs as 80 letters; an empty text where the runs do not make 80 cells.
inline std::string letters_of(const std::string& runs) {
  std::string letters;
  std::istringstream in(runs);
  std::string run;
  while (in >> run) {
    const std::size_t cells = run.size() > 1 ? std::stoul(run.substr(1)) : 80 - letters.size();
    letters.append(cells, run[0]);
  }
  return letters.size() == 80 ? letters : std::string();
}

// The screen the blocks make, top to bottom; a block whose runs do not match its rows, or
// a row wider than 80 glyphs, leaves a row that no screen matches.
inline Expected screen(std::initializer_list<Rows> blocks) {
  Expected e;
  for (const Rows& block : blocks) {
    const std::vector<std::string> text = block_lines(block.text);
    const std::vector<std::string> runs = block_lines(block.runs);
    for (std::size_t i = 0; i < text.size() || i < runs.size(); ++i) {
      std::string row = i < text.size() ? text[i] : "(no text written for this row)";
      const std::size_t glyphs = glyph_count(row);
      row += glyphs <= 80 ? std::string(80 - glyphs, ' ') : std::string("(wider than 80)");
      e.rows.push_back(row);
      e.letters.push_back(i < runs.size() ? letters_of(runs[i]) : std::string());
    }
  }
  return e;
}

// Row 25 of the viewer: a status text or the command bar (of a program file named vellix)
// in the bar's attribute, and the cursor block in column 80, which shows as a blank of its
// black.
inline constexpr Rows top_of_file_row = {R"(
 Top Of File:       End,       PgDn,          DnArrow,     F1:Switch, Esc:Exit
)", "\nS79 .\n"};
inline constexpr Rows mid_of_file_row = {R"(
 Mid Of File: Home, End, PgUp, PgDn, UpArrow, DnArrow,     F1:Switch, Esc:Exit
)", "\nS79 .\n"};
inline constexpr Rows end_of_file_row = {R"(
 End Of File: Home,      PgUp,       UpArrow,              F1:Switch, Esc:Exit
)", "\nS79 .\n"};
inline constexpr Rows command_bar_row = {R"(
 vellix.TXT: F6:Dump Text, F9:Load Text (79 X 276),        F1:Switch, Esc:Exit
)", "\nS79 .\n"};
// The first of them on a monochrome display: the bar in reverse video.
inline constexpr Rows top_of_file_row_mono = {top_of_file_row.text, "\nR79 .\n"};

// A plain screen of the user's: these rows of text at the top, all in the default colours.
inline Expected plain_screen(const std::vector<std::string>& rows) {
  Expected e;
  for (int r = 0; r < 25; ++r) {
    std::string text = r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : "";
    e.rows.push_back(text + std::string(80 - glyph_count(text), ' '));
    e.letters.push_back(std::string(80, '.'));
  }
  return e;
}

// The attribute a cell shows: its colours as the PC byte, and reverse video of the default
// colours as black on light grey (the monochrome bars).
inline std::optional<int> shown_attribute(const tmux_harness::Cell& cell) {
  const tmux_harness::Style& st = cell.style;
  if (st.reverse && st.fg == -1 && st.bg == -1 && !st.underline)
    return 0x70 | (st.bold ? 0x08 : 0) | (st.blink ? 0x80 : 0);
  return tmux_harness::pc_attribute(st);
}

// Whether a cell shows this attribute: a blank shows only its background, so only that is
// compared there.
inline bool shows(const tmux_harness::Cell& cell, int attr) {
  std::optional<int> seen = shown_attribute(cell);
  if (!seen) return false;
  if (cell.glyph == " ") return (*seen & 0x70) == (attr & 0x70);
  return *seen == attr;
}

// The captured pane as an Expected-like pair of texts, for comparing whole: glyphs row by
// row, and per cell the expected letter where the cell shows it, else the letter of what it
// shows ('?' for an attribute outside the legend, '!' for a look no PC attribute has).
struct Seen {
  std::string text;
  std::string letters;
};

inline std::string expected_text(const Expected& e) {
  std::string out;
  for (const std::string& row : e.rows) out += row + "\n";
  return out;
}

inline std::string expected_letters(const Expected& e) {
  std::string out;
  for (const std::string& row : e.letters) out += row + "\n";
  return out;
}

inline Seen see(const tmux_harness::Screen& screen, const Expected& e, const Legend& legend) {
  std::map<char, int> attr_of;
  for (const auto& [attr, letter] : legend) attr_of.emplace(letter, attr);
  Seen seen;
  seen.text = screen.text();
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.cols(); ++col) {
      const tmux_harness::Cell& cell = screen.cell(col, row);
      char want = row <= static_cast<int>(e.letters.size()) &&
                          col <= static_cast<int>(e.letters[static_cast<std::size_t>(row - 1)].size())
                      ? e.letters[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]
                      : '?';
      auto it = attr_of.find(want);
      if (it != attr_of.end() && shows(cell, it->second)) {
        seen.letters += want;
        continue;
      }
      std::optional<int> attr = shown_attribute(cell);
      auto named = attr ? legend.find(*attr) : legend.end();
      seen.letters += !attr ? '!' : named == legend.end() ? '?' : named->second;
    }
    seen.letters += "\n";
  }
  return seen;
}

inline bool matches(const tmux_harness::Screen& screen, const Expected& e, const Legend& legend) {
  Seen seen = see(screen, e, legend);
  return seen.text == expected_text(e) && seen.letters == expected_letters(e);
}

}  // namespace vellix_screens
