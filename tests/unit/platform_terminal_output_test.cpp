// The terminal output against an xterm-like table of capabilities and a byte sink: the
// bytes of a full redraw, of a one-line scroll each way (with a scroll region, with
// insert and delete line only, with neither), of look changes, of the bottom-right cell
// and of the cursor, each compared whole. Also the screen memory's log of row moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/screen_memory.h"
#include "platform/linux/terminal_output.h"
#include "support/terminal_caps_fixture.h"
#include "support/vt_model.h"

namespace {

using platform::LineOp;
using platform::ScreenMemory;
using platform::TerminalCaps;
using platform::TerminalOutput;

using terminal_caps_fixture::xterm_caps;

const std::string SGR0 = "\x1b(B\x1b[m";
const std::string CLEAR = "\x1b[H\x1b[2J";
const std::string BODY_REGION = "\x1b[2;24r";
// The region of a redraw before any rows moved: the whole terminal.
const std::string WHOLE_REGION = "\x1b[1;25r";
const std::string BAR_LOOK = "\x1b[96m\x1b[44m";   // attribute 0x1B

// A line of its own for each number.
std::string line(int n) { return "Line " + std::to_string(n) + ": some text"; }

void write_at(ScreenMemory& s, int col, int row, const std::string& text, std::uint8_t attr) {
  s.goto_xy(col, row);
  for (char c : text) s.write_char(static_cast<std::uint8_t>(c), attr);
}

// The block that hides the cursor in column 80 of row 25, as the viewer parks it.
void park_cursor(ScreenMemory& s) {
  s.bytes()[ScreenMemory::offset(80, 25)] = 0xDB;
  s.bytes()[ScreenMemory::offset(80, 25) + 1] = 0x70;
  s.goto_xy(80, 25);
}

// A viewer's page: title and status rows in 0x1B, lines top.. in 0x0F on rows 2-24.
void draw_page(ScreenMemory& s, int top) {
  s.clear_window(7);
  write_at(s, 1, 1, " Title" + std::string(74, ' '), 0x1B);
  for (int i = 0; i < 23; ++i) write_at(s, 1, 2 + i, line(top + i), 0x0F);
  write_at(s, 1, 25, " Status" + std::string(72, ' '), 0x1B);
  park_cursor(s);
}

// The viewer's one-line scrolls.
void scroll_down(ScreenMemory& s, int new_line) {
  s.goto_xy(1, 2);
  s.delete_line(0x0F);
  s.goto_xy(1, 24);
  s.insert_line(0x0F);
  write_at(s, 1, 24, line(new_line), 0x0F);
  park_cursor(s);
}
void scroll_up(ScreenMemory& s, int new_line) {
  s.goto_xy(1, 24);
  s.delete_line(0x0F);
  s.goto_xy(1, 2);
  s.insert_line(0x0F);
  write_at(s, 1, 2, line(new_line), 0x0F);
  park_cursor(s);
}

struct Terminal {
  explicit Terminal(TerminalCaps caps = xterm_caps(), platform::DrawStyle style = {})
      : out(std::move(caps), style, [this](std::string_view b) {
          sent += b;
          ++writes;
        }) {}
  // The bytes of one present of the screen.
  std::string present(ScreenMemory& s, bool redraw_all = false) {
    sent.clear();
    writes = 0;
    out.present(s.bytes(), s.cursor_col(), s.cursor_row(), s.take_line_ops(), redraw_all);
    EXPECT_LE(writes, 1) << "one write per present";
    return sent;
  }
  std::string sent;
  int writes = 0;
  TerminalOutput out;
};

TEST(TerminalOutput, FullRedrawClearsAndDrawsOnlyWhatIsNotBlank) {
  ScreenMemory s;
  write_at(s, 5, 3, "Hi", 7);
  Terminal t;
  EXPECT_EQ(t.present(s), SGR0 + WHOLE_REGION + CLEAR + "\x1b[3;5H" + "Hi" + "\x1b[?25h");
  EXPECT_EQ(t.present(s), "");  // nothing changed, nothing sent
}

TEST(TerminalOutput, OneLineScrollsMoveTheBodyRegionAndWriteOneLine) {
  ScreenMemory s;
  draw_page(s, 1);
  Terminal t;
  std::string first = t.present(s);
  // The redraw ends with the hidden cursor moved onto the block (a line feed down from the
  // last body row: the region is the whole terminal yet).
  EXPECT_EQ(first.substr(first.size() - 12), "\x1b[?25l\n\x1b[61C");

  scroll_down(s, 24);
  // The body's region, once; from there to its bottom row, one index, and the line in the
  // look the redraw left (it drew the body rows last).
  EXPECT_EQ(t.present(s), BODY_REGION + "\x1b[24;1H\n" + line(24));
  scroll_down(s, 25);
  // The cursor was left after the line: a line feed and a carriage return.
  EXPECT_EQ(t.present(s), "\n\r" + line(25));
  scroll_up(s, 2);
  EXPECT_EQ(t.present(s), "\x1b[2;1H\x1bM" + line(2));
  scroll_up(s, 1);
  EXPECT_EQ(t.present(s), "\x1bM\r" + line(1));
}

TEST(TerminalOutput, LineFeedThatReturnsSavesTheCarriageReturn) {
  TerminalCaps caps = xterm_caps();
  caps.lf_returns = true;
  ScreenMemory s;
  draw_page(s, 1);
  Terminal t(caps);
  t.present(s);
  scroll_down(s, 24);
  t.present(s);
  scroll_down(s, 25);
  EXPECT_EQ(t.present(s), "\n" + line(25));
}

TEST(TerminalOutput, WithoutAScrollRegionRowsAreDeletedAndInserted) {
  TerminalCaps caps = xterm_caps();
  caps.csr.clear();
  ScreenMemory s;
  draw_page(s, 1);
  Terminal t(caps);
  std::string first = t.present(s);
  EXPECT_EQ(first.find(BODY_REGION), std::string::npos);
  scroll_down(s, 24);
  EXPECT_EQ(t.present(s), "\x1b[2;1H\x1b[M\x1b[24;1H\x1b[L" + line(24));
}

TEST(TerminalOutput, WithoutRowMovesTheRowsAreRedrawn) {
  TerminalCaps caps = xterm_caps();
  caps.csr.clear();
  caps.il1.clear();
  caps.dl1.clear();
  ScreenMemory s;
  draw_page(s, 1);
  Terminal t(caps);
  t.present(s);
  scroll_down(s, 24);
  // The rows are rewritten where they differ (their line numbers), no row is moved.
  std::string bytes = t.present(s);
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("\x1b[M"), std::string::npos);
}

TEST(TerminalOutput, NarrowWindowScrollsAreLeftToTheDiff) {
  ScreenMemory s;
  Terminal t;
  t.present(s);
  write_at(s, 1, 5, "abc", 7);
  write_at(s, 1, 6, "def", 7);
  t.present(s);
  s.set_window(1, 5, 40, 6);  // half the width: no terminal row move fits
  s.goto_xy(1, 1);
  s.delete_line(7);
  EXPECT_EQ(t.present(s), "\x1b[5;1Hdef\r\n   \x1b[5;1H");
}

TEST(TerminalOutput, LooksChangeOnlyWhereTheyDiffer) {
  struct Case {
    const char* what;
    std::uint8_t first, second;
    std::string bytes;  // of the second cell, after the first
  };
  const Case cases[] = {
      {"same attribute", 0x1B, 0x1B, "b"},
      {"background only", 0x1B, 0x1C, "\x1b[91mb"},
      {"to light grey on black: reset", 0x1B, 0x07, SGR0 + "b"},
      {"blink added", 0x1B, 0x9B, "\x1b[5mb"},
      {"blink taken away: reset", 0x9B, 0x1B, SGR0 + BAR_LOOK + "b"},
  };
  for (const Case& c : cases) {
    ScreenMemory s;
    Terminal t;
    t.present(s);
    write_at(s, 1, 3, "a", c.first);
    t.present(s);
    write_at(s, 2, 3, "b", c.second);
    EXPECT_EQ(t.present(s), c.bytes) << c.what;
  }
}

TEST(TerminalOutput, BrightForegroundsAreBoldBelowSixteenColours) {
  TerminalCaps caps = xterm_caps();
  caps.colours = 8;
  ScreenMemory s;
  Terminal t(caps);
  t.present(s);
  write_at(s, 1, 3, "a", 0x1B);
  EXPECT_EQ(t.present(s), "\n\n\x1b[1m\x1b[36m\x1b[44ma");
}

TEST(TerminalOutput, MonochromeLooks) {
  struct Case {
    std::uint8_t attr;
    std::string look;
  };
  const Case cases[] = {
      {0x70, "\x1b[7m"}, {0x01, "\x1b[4m"}, {0x0F, "\x1b[1m"}, {0x00, "\x1b[8m"}, {0x87, "\x1b[5m"},
  };
  for (const Case& c : cases) {
    ScreenMemory s;
    Terminal t(xterm_caps(), {.utf8 = true, .mono = true});
    t.present(s);
    write_at(s, 1, 3, "a", c.attr);
    EXPECT_EQ(t.present(s), "\n\n" + c.look + "a") << int(c.attr);
  }
}

TEST(TerminalOutput, TrailingBlanksAreErasedAndNotWritten) {
  ScreenMemory s;
  Terminal t;
  t.present(s);
  write_at(s, 1, 3, std::string(60, 'x'), 0x0F);
  t.present(s);
  write_at(s, 11, 3, std::string(50, ' '), 0x0F);  // blanks on black to the row's end
  // A black background may stay for the erase; the cursor then goes on to column 61.
  EXPECT_EQ(t.present(s), "\r\x1b[10C\x1b[K\x1b[50C");
}

TEST(TerminalOutput, TheBottomRightCellNeverWrapsTheTerminal) {
  struct Case {
    const char* what;
    bool xenl;
    bool has_rmam;
    std::string bytes;
  };
  const Case cases[] = {
      {"xenl: written as it is", true, true, "\x1b[25;80H\x1b[37m\x1b[47mZ"},
      {"no xenl: autowrap off around it", false, true,
       "\x1b[25;80H\x1b[37m\x1b[47m\x1b[?7lZ\x1b[?7h"},
      {"no xenl, no rmam: left out", false, false, ""},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = xterm_caps();
    caps.xenl = c.xenl;
    if (!c.has_rmam) caps.rmam.clear();
    ScreenMemory s;
    Terminal t(caps);
    t.present(s);
    // Grey on grey, with the cursor on it where it cannot be seen.
    s.bytes()[ScreenMemory::offset(80, 25)] = 'Z';
    s.bytes()[ScreenMemory::offset(80, 25) + 1] = 0x77;
    s.goto_xy(80, 25);
    EXPECT_EQ(t.present(s), c.bytes + "\x1b[?25l") << c.what;
  }
}

// The viewer's cursor block (black on light grey) in the bottom right cell: a blank in the
// block's black, the theme's on a dark theme, the PC's on a light one, so that no seam of
// grey shows under the font's block; where that cell cannot be written, an erase in bce
// makes it.
TEST(TerminalOutput, TheCursorBlockIsABlankOfItsColour) {
  struct Case {
    const char* what;
    bool pc_colours, xenl, has_rmam, bce;
    std::string bytes;
  };
  const Case cases[] = {
      {"dark", false, true, true, false, "\x1b[25;80H" + SGR0 + " "},
      {"light", true, true, true, false, "\x1b[25;80H\x1b[30m "},
      {"light, no xenl", true, false, true, false,
       "\x1b[25;80H\x1b[30m\x1b[?7l \x1b[?7h"},
      {"light, no xenl, no rmam, bce: erased", true, false, false, true,
       "\x1b[25;80H\x1b[30m\x1b[40m\x1b[K"},
      {"light, no xenl, no rmam, no bce: left out", true, false, false, false, ""},
  };
  for (const Case& c : cases) {
    TerminalCaps caps = xterm_caps();
    caps.xenl = c.xenl;
    caps.bce = c.bce;
    if (!c.has_rmam) caps.rmam.clear();
    ScreenMemory s;
    Terminal t(caps, {.pc_colours = c.pc_colours});
    s.bytes()[ScreenMemory::offset(80, 25) + 1] = 0x1B;  // a bar's blank there first
    s.touch();
    t.present(s);
    park_cursor(s);
    EXPECT_EQ(t.present(s), c.bytes + "\x1b[?25l") << c.what;
  }
}

TEST(TerminalOutput, CursorIsShownOnlyWhereItCanBeSeen) {
  ScreenMemory s;
  Terminal t;
  t.present(s);  // shown at (1,1)
  s.goto_xy(10, 5);
  EXPECT_EQ(t.present(s), "\x1b[5;10H");
  s.bytes()[ScreenMemory::offset(10, 5)] = 0xDB;
  s.touch();
  EXPECT_EQ(t.present(s), "\xe2\x96\x88\x1b[?25l");  // hidden, not moved back
  s.goto_xy(12, 5);
  EXPECT_EQ(t.present(s), " \x1b[?25h");  // a blank written through is the shortest move
}

// The terminal is given back by the terminal session's one give-back string; the
// presenter tests check the region it restores.
TEST(TerminalOutput, PaddingIsDropped) {
  TerminalCaps caps = xterm_caps();
  caps.cup = "\x1b[%i%p1%d;%p2%dH$<5>";
  caps.sgr0 = "\x1b[m$<2/>";
  ScreenMemory s;
  write_at(s, 5, 3, "Hi", 7);
  Terminal t(caps);
  EXPECT_EQ(t.present(s), "\x1b[m" + WHOLE_REGION + CLEAR + "\x1b[3;5HHi\x1b[?25h");
}

TEST(ScreenMemoryLineOps, RowMovesAreLoggedUntilTakenAndBounded) {
  ScreenMemory s;
  s.goto_xy(1, 2);
  s.delete_line(0x0F);
  s.set_window(1, 3, 80, 4);
  s.goto_xy(1, 2);
  s.write_char('\n', 0x1B);  // on the window's bottom row: the window scrolls
  s.insert_line(7);
  std::vector<LineOp> want = {
      {LineOp::Kind::DeleteLine, {1, 1, 80, 25}, 2, 0x0F},
      {LineOp::Kind::ScrollUp, {1, 3, 80, 4}, 3, 0x1B},
      {LineOp::Kind::InsertLine, {1, 3, 80, 4}, 4, 7},
  };
  EXPECT_EQ(s.take_line_ops(), want);
  EXPECT_TRUE(s.take_line_ops().empty());

  for (std::size_t i = 0; i <= ScreenMemory::MAX_LINE_OPS; ++i) s.insert_line(7);
  EXPECT_TRUE(s.line_ops_overflowed());
  EXPECT_TRUE(s.take_line_ops().empty());
  EXPECT_FALSE(s.line_ops_overflowed());
}

}  // namespace

// At 24 rows terminal row 1 shows screen row 2: every row, region and cursor move is one
// row up, and the title row's text goes out as the title, once and again when it changes.
TEST(TerminalOutput, TwentyFourRowsMoveEverythingUpAndSendTheTitleRow) {
  TerminalCaps caps = xterm_caps();
  caps.title = true;
  ScreenMemory s;
  draw_page(s, 1);
  Terminal t(caps);
  t.out.resized(24, 1);
  const std::string first = t.present(s);
  EXPECT_NE(first.find("\x1b]2;Title\x1b\\"), std::string::npos) << first;
  EXPECT_NE(first.find("\x1b[1;24r"), std::string::npos) << first;  // the whole terminal
  EXPECT_NE(first.find("\x1b[24;1H" + BAR_LOOK + " Status"), std::string::npos) << first;
  EXPECT_EQ(first.find(" Title "), std::string::npos) << "the title row is not drawn";
  EXPECT_EQ(first.substr(first.size() - 12), "\x1b[?25l\n\x1b[61C");

  scroll_down(s, 24);
  EXPECT_EQ(t.present(s), "\x1b[1;23r\x1b[23;1H\n" + line(24));  // the body's region, once
  write_at(s, 1, 1, " Other", 0x1B);
  EXPECT_EQ(t.present(s), "\x1b]2;Other\x1b\\");
  // After a resize or a continue another program may have set the title: it goes again.
  t.out.resized(24, 1);
  EXPECT_NE(t.present(s).find("\x1b]2;Other\x1b\\"), std::string::npos);
}

// Black is drawn as the terminal's own background in every look, so that an erase, a
// scrolled-in row and a drawn cell show the same black.
TEST(TerminalOutput, BlackIsNeverAnExplicitBackground) {
  TerminalCaps caps = xterm_caps();
  ScreenMemory s;
  Terminal t(caps);
  std::string sent;
  draw_page(s, 1);
  sent += t.present(s);
  for (std::uint8_t attr : {0x0F, 0x07, 0x08, 0x8E, 0x0C, 0x4F, 0x70}) {
    write_at(s, 10, 5, "box", attr);
    write_at(s, 30, 5, "   ", attr);
    sent += t.present(s);
    scroll_down(s, 30 + attr);
    sent += t.present(s);
  }
  EXPECT_EQ(sent.find("\x1b[40m"), std::string::npos);
  // An erase is never sent while a coloured background is current.
  for (std::size_t at = sent.find("\x1b[K"); at != std::string::npos; at = sent.find("\x1b[K", at + 1)) {
    const std::size_t bg = sent.rfind("\x1b[4", at);
    const std::size_t reset = sent.rfind(SGR0, at);
    EXPECT_TRUE(bg == std::string::npos || (reset != std::string::npos && reset > bg))
        << "erase at " << at;
  }
}

// A terminal that cannot hide its cursor shows it on the DOS cursor after every present,
// the block included.
TEST(TerminalOutput, WithoutCivisEveryPresentEndsOnTheDosCursor) {
  TerminalCaps caps = xterm_caps();
  caps.civis.clear();
  caps.cnorm.clear();
  ScreenMemory s;
  draw_page(s, 1);
  Terminal t(caps);
  const std::string first = t.present(s);
  EXPECT_EQ(first.substr(first.size() - 6), "\n\x1b[61C");
  scroll_down(s, 24);
  EXPECT_EQ(t.present(s), BODY_REGION + "\x1b[24;1H\n" + line(24) + "\x1b[25;80H");
}

// What a terminal shows after each present, on a small model of the terminal: every cell
// as the screen memory holds it on a dark theme (black as the terminal's background) and
// on a light one (every colour explicit), with bce and without, with and without xenl; on
// a terminal larger than the screen every cell outside it in the default colours, also
// where the terminal paints erases and scrolls in the current background without saying
// so (tmux).
TEST(TerminalOutput, EveryThemeShowsTheScreenMemoryOnTheModelTerminal) {
  struct Case {
    const char* what;
    bool bce, xenl;
    int colours;
    bool paints_erases;  // what the terminal does, whatever it says
  };
  const Case cases[] = {
      {"no bce", false, true, 256, false}, {"bce", true, true, 256, true},
      {"no xenl", false, false, 256, false}, {"8 colours, bce", true, true, 8, true},
      {"bce done, not said", false, true, 256, true},
  };
  struct Size {
    int cols, rows;
  };
  for (const Case& c : cases) {
    for (bool pc_colours : {false, true}) {
      for (const Size size : {Size{80, 25}, Size{80, 24}, Size{120, 40}}) {
        const int rows = size.rows;
        TerminalCaps caps = xterm_caps();
        caps.bce = c.bce;
        caps.xenl = c.xenl;
        caps.colours = c.colours;
        caps.title = true;
        vt_model::Terminal model({rows, size.cols, true, c.xenl, c.paints_erases});
        platform::DrawStyle style;
        style.pc_colours = pc_colours;
        TerminalOutput out(caps, style, [&](std::string_view b) { model.feed(b); }, rows);
        const int hidden = rows == 24 ? 1 : 0;
        out.resized(rows, hidden, size.cols);
        const vt_model::Expectation expect{pc_colours, hidden, true};
        const std::string what = std::string(c.what) + (pc_colours ? ", light" : ", dark") +
                                 ", " + std::to_string(size.cols) + "x" + std::to_string(rows);
        ScreenMemory s;
        auto check = [&](const char* step) {
          out.present(s.bytes(), s.cursor_col(), s.cursor_row(), s.take_line_ops(), false);
          EXPECT_EQ(vt_model::first_difference(model, s.bytes(), s.cursor_col(),
                                               s.cursor_row(), expect),
                    "")
              << what << ", " << step;
        };
        check("blank screen");
        draw_page(s, 1);
        check("page");
        scroll_down(s, 24);
        check("scroll down");
        scroll_up(s, 1);
        check("scroll up");
        write_at(s, 70, 24, "  grey on black", 0x07);
        write_at(s, 1, 12, "blue box  ", 0x1F);
        write_at(s, 75, 25, "    Z", 0x70);
        check("assorted looks, the bottom right cell");
        s.set_window(10, 5, 60, 20);
        s.clear_window(0x4E);
        s.set_window(1, 1, 80, 25);
        check("a red window");
        draw_page(s, 40);
        check("the next page");
      }
    }
  }
}
