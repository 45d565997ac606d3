// Filling and centring texts to a width, for the title row, the status row and messages.
// Both work in a string of at most 80 characters, the width of a screen row.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/pc/short_string.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {
constexpr std::size_t WORK_MAX_CHARS = 80;
}

// A text padded with blanks on the right, or cut, to exactly the width. A width above 80
// gives 80 characters, the most the working string holds; 0 or less gives an empty text.
std::string pad_right(std::string_view text, int width) {
  std::string padded = platform::cut(text, WORK_MAX_CHARS);
  if (width <= 0) return {};
  std::size_t cells = static_cast<std::size_t>(width);
  if (cells > WORK_MAX_CHARS) cells = WORK_MAX_CHARS;
  if (padded.size() < cells) padded.append(cells - padded.size(), ' ');
  return padded.substr(0, cells);
}

// A text in the middle of the width: half of the spare columns in front (the smaller half
// when their number is odd), the rest behind; a text as wide or wider is cut on the right.
std::string center(std::string_view text, int width) {
  std::string padded = platform::cut(text, WORK_MAX_CHARS);
  int front = (width - static_cast<int>(padded.size())) / 2;
  if (front > 0) {
    padded.insert(0, static_cast<std::size_t>(front), ' ');
    padded.resize(std::min(padded.size(), WORK_MAX_CHARS));
  }
  return pad_right(padded, width);
}

}  // namespace viewer
