// The paging loop: where each key leaves the page and which status text row 25 shows, the
// one-line scroll in place, and documents whose last line lies outside the usual range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/viewer_run.h"

namespace {

using namespace viewer_test;

struct Step {
  Keys key;
  int top;                 // the line on row 2 afterwards
  std::string_view status; // row 25 afterwards
};

struct PagingCase {
  const char* name;
  int maxent;              // as stored; a damaged value too
  std::vector<Step> steps;
  int bells = 0;
};

// The lines the viewer may show: a damaged last line above the last slot counts as 276.
int shown_maxent(int maxent) { return maxent > 276 ? 276 : maxent; }

// Rows 2 to 24 hold the lines from top on, as long as they belong to the document, then
// blank rows; nothing before line 1 or past the last line.
void expect_page(const Frame& frame, int top, int maxent) {
  for (int row = 2; row <= 24; ++row) {
    const int index = top + row - 2;
    const std::string expected = index <= shown_maxent(maxent) ? numbered_line(index) : "";
    EXPECT_EQ(rstrip(row_text(frame, row)), expected) << "row " << row;
  }
}

class ViewerPaging : public ViewerRun {};

TEST_F(ViewerPaging, KeysMoveThePageWithinTheDocument) {
  const std::string_view pgdn = STATUS_TOP_OF_FILE, dflt = STATUS_MID_OF_FILE,
                         pgup = STATUS_END_OF_FILE;
  const std::vector<PagingCase> cases = {
      {"shipped length: PgDn lands on the last full page and stays there", 138,
       {{key_pgdn, 24, dflt}, {key_pgdn, 47, dflt}, {key_pgdn, 70, dflt},
        {key_pgdn, 93, dflt}, {key_pgdn, 116, pgup}, {key_pgdn, 116, pgup}}},
      {"a length that is no multiple of 23", 100,
       {{key_pgdn, 24, dflt}, {key_pgdn, 47, dflt}, {key_pgdn, 70, dflt},
        {key_pgdn, 93, dflt}, {key_down, 93, dflt}, {key_pgdn, 78, pgup},
        {key_down, 78, pgup}, {key_up, 77, pgup}, {key_pgdn, 100, dflt}}},
      {"one page: the first key that stays on it shows the end", 23,
       {{key_down, 1, pgdn}, {key_pgdn, 1, pgup}, {key_pgup, 1, pgup}}},
      {"PgUp near the top goes to line 1; row 25 keeps its text over a scroll", 138,
       {{key_down, 2, pgdn}, {key_down, 3, pgdn}, {key_pgup, 1, pgdn},
        {key_pgdn, 24, dflt}, {key_pgup, 1, pgdn}}},
      {"Home and End", 138,
       {{key_end, 116, pgup}, {key_up, 115, pgup}, {key_home, 1, pgdn}, {key_up, 1, pgdn}}},
      {"letters act as the keys of their codes", 138,
       {{{'Q'}, 24, dflt}, {{'O'}, 116, pgup}, {{'I'}, 93, dflt}, {{'G'}, 1, pgdn},
        {{'P'}, 2, pgdn}, {{'H'}, 1, pgdn}}},
      {"keys without meaning beep and redraw the same page", 138,
       {{key_down, 2, pgdn}, {key_enter, 2, dflt}, {key_f6, 2, dflt}, {key_f9, 2, dflt},
        {{'x'}, 2, dflt}},
       4},
      {"damaged: document.last_line past the last slot counts as 276", 300,
       {{key_end, 254, pgup}, {key_down, 254, pgup}, {key_pgdn, 254, pgup},
        {key_pgup, 231, dflt}}},
      {"damaged: fewer lines than a page stay on one page from line 1", 5,
       {{key_pgdn, 1, pgup}, {key_end, 1, pgup}, {key_down, 1, pgup}, {key_up, 1, pgup},
        {key_pgup, 1, pgup}}},
      {"damaged: no body lines at all", 0,
       {{key_pgdn, 1, pgup}, {key_end, 1, pgup}, {key_down, 1, pgup}}},
      {"damaged: a negative document.last_line", -3, {{key_end, 1, pgup}, {key_pgdn, 1, pgup}}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    use_numbered_document(c.maxent);
    DocumentRecord before;
    std::memcpy(&before, &document, sizeof document);
    Keys keys;
    for (const Step& step : c.steps) keys.insert(keys.end(), step.key.begin(), step.key.end());
    keys.push_back(keys::ESC);

    const RunResult result = run(keys);
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.frames.size(), c.steps.size() + 1);
    expect_page(result.frames[0], 1, c.maxent);
    EXPECT_EQ(row_text(result.frames[0], 25, 1, 79), STATUS_TOP_OF_FILE);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("after key " + std::to_string(i + 1));
      expect_page(result.frames[i + 1], c.steps[i].top, c.maxent);
      EXPECT_EQ(row_text(result.frames[i + 1], 25, 1, 79), c.steps[i].status);
    }
    EXPECT_EQ(result.bells, c.bells);
    EXPECT_EQ(std::memcmp(&before, &document, sizeof document), 0) << "the record was changed";
  }
}

// The arrows move the body rows in place: rows 1 and 25 keep every cell, the new blank
// row is in the body's attribute, and the new line is written into it.
TEST_F(ViewerPaging, ScrollMovesTheBodyInPlace) {
  use_numbered_document(138);
  const RunResult result = run(script({key_down, key_up}));
  ASSERT_EQ(result.frames.size(), 3u);
  const Frame &first = result.frames[0], &down = result.frames[1], &up = result.frames[2];
  for (int col = 1; col <= 80; ++col) {
    for (int row : {1, 25}) {
      EXPECT_EQ(char_at(down, col, row), char_at(first, col, row)) << col << "," << row;
      EXPECT_EQ(attr_at(down, col, row), attr_at(first, col, row)) << col << "," << row;
      EXPECT_EQ(char_at(up, col, row), char_at(first, col, row)) << col << "," << row;
      EXPECT_EQ(attr_at(up, col, row), attr_at(first, col, row)) << col << "," << row;
    }
    // Down: row 24 is a new row in entry 7 holding line 24.
    EXPECT_EQ(attr_at(down, col, 24), 0x0F) << col;
    // Up: row 2 is a new row in entry 7 holding line 1 again; the rows below came back.
    EXPECT_EQ(attr_at(up, col, 2), 0x0F) << col;
    for (int row = 3; row <= 24; ++row) {
      EXPECT_EQ(char_at(up, col, row), char_at(first, col, row)) << col << "," << row;
      EXPECT_EQ(attr_at(up, col, row), attr_at(first, col, row)) << col << "," << row;
    }
  }
  expect_page(down, 2, 138);
  expect_page(up, 1, 138);
}

}  // namespace
