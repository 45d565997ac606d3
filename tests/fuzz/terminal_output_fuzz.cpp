// Fuzz target: the terminal output against a model of the terminal. Random changes of the
// screen memory (writes, clears, inserted and deleted rows, scrolls, cursor moves, resizes)
// go through the terminal output into a small VT terminal (tests/support/vt_model.h), for
// several capability sets (with and without bce, xenl, a scroll region, insert and delete
// line, 16 colours, a way to hide the cursor), 24 and 25 rows, a dark and a light theme.
// After every present the model must show every cell's glyph and colours as the screen
// memory holds them, and the cursor where the PC's would be seen.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/screen_memory.h"
#include "platform/linux/terminal_output.h"
#include "support/terminal_caps_fixture.h"
#include "support/vt_model.h"

namespace {

using platform::ScreenMemory;
using platform::TerminalCaps;

// The capability sets: each leaves out or changes what one kind of terminal lacks.
TerminalCaps caps_set(int index) {
  TerminalCaps c = terminal_caps_fixture::xterm_caps();
  switch (index) {
    case 0: break;                      // tmux-256color: no bce
    case 1: c.bce = true; break;        // xterm-256color
    case 2: c.xenl = false; break;      // autowrap at once, rmam to get round it
    case 3: c.csr.clear(); break;       // insert and delete line only
    case 4: c.csr.clear(); c.il1.clear(); c.dl1.clear(); break;  // rows redrawn
    case 5: c.colours = 8; c.bce = true; break;  // bright as bold
    case 6: c.civis.clear(); c.cnorm.clear(); break;
    default: c.cuf.clear(); c.el.clear(); break;
  }
  return c;
}
constexpr int CAPS_SETS = 8;

void check(const vt_model::Terminal& model, const ScreenMemory& s,
           const vt_model::Expectation& e, int caps_index) {
  const std::string diff =
      vt_model::first_difference(model, s.bytes(), s.cursor_col(), s.cursor_row(), e);
  if (diff.empty()) return;
  std::fprintf(stderr, "terminal output fuzz: caps set %d, %s, %d rows: %s\n", caps_index,
               e.pc_colours ? "light" : "dark", platform::SCREEN_ROWS - e.hidden_rows,
               diff.c_str());
  std::abort();
}

std::uint8_t character(FuzzedDataProvider& in) {
  static constexpr std::uint8_t likely[] = {' ', 'A', 0, 0xFF, 0xDB, 0xCD, 'z', 13, 10, 8};
  if (in.ConsumeBool()) return likely[in.ConsumeIntegralInRange<std::size_t>(0, 9)];
  return in.ConsumeIntegral<std::uint8_t>();
}

std::uint8_t attribute(FuzzedDataProvider& in) {
  static constexpr std::uint8_t likely[] = {0x07, 0x0F, 0x1B, 0x70, 0x00, 0x77, 0x4E, 0x8F};
  if (in.ConsumeBool()) return likely[in.ConsumeIntegralInRange<std::size_t>(0, 7)];
  return in.ConsumeIntegral<std::uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int caps_index = in.ConsumeIntegralInRange<int>(0, CAPS_SETS - 1);
  const int rows = in.ConsumeBool() ? 25 : 24;
  const bool light = in.ConsumeBool();
  const TerminalCaps caps = caps_set(caps_index);
  const int hidden = rows == 24 ? 1 : 0;

  vt_model::Terminal model({rows, 80, caps.am, caps.xenl, caps.bce});
  platform::DrawStyle style;
  style.pc_colours = light;
  platform::TerminalOutput out(caps, style, [&](std::string_view b) { model.feed(b); }, rows);
  out.resized(rows, hidden);
  const vt_model::Expectation expect{light, hidden, !caps.civis.empty()};

  ScreenMemory s;
  auto present = [&](bool redraw_all) {
    out.present(s.bytes(), s.cursor_col(), s.cursor_row(), s.take_line_ops(), redraw_all);
    check(model, s, expect, caps_index);
  };
  present(false);
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
      case 1: {  // a run of text at the cursor
        const int length = in.ConsumeIntegralInRange<int>(1, 90);
        const std::uint8_t attr = attribute(in);
        for (int i = 0; i < length && in.remaining_bytes() > 0; ++i)
          s.write_char(character(in), attr);
        break;
      }
      case 2:
        s.goto_xy(in.ConsumeIntegralInRange<int>(1, 80), in.ConsumeIntegralInRange<int>(1, 25));
        break;
      case 3: {
        const int x1 = in.ConsumeIntegralInRange<int>(1, 80);
        const int y1 = in.ConsumeIntegralInRange<int>(1, 25);
        s.set_window(x1, y1, in.ConsumeIntegralInRange<int>(x1, 80),
                     in.ConsumeIntegralInRange<int>(y1, 25));
        break;
      }
      case 4: s.set_window(1, 1, 80, 25); break;
      case 5: s.clear_window(attribute(in)); break;
      case 6: s.insert_line(attribute(in)); break;
      case 7: s.delete_line(attribute(in)); break;
      case 8:  // the terminal was resized or written on: everything unknown
        out.resized(rows, hidden);
        present(false);
        break;
      default: present(in.ConsumeIntegralInRange<int>(0, 7) == 0); break;
    }
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) present(false);
  }
  present(false);
  return 0;
}
