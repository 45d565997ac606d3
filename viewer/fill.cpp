// Filling and centring texts to a width, for the title row, the status row and messages.
// Both work in a string of at most 80 characters, the width of a screen row.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/short_string.h"
#include "viewer/viewer.h"

namespace {
constexpr std::size_t work_max_chars = 80;
}

// A text padded with blanks on the right, or cut, to exactly the width. A width above 80
// gives 80 characters, the most the working string holds; 0 or less gives an empty text.
std::string PADRT(std::string_view argstr, int argnum) {
  std::string tmpstr = platform::cut(argstr, work_max_chars);
  if (argnum <= 0) return {};
  std::size_t width = static_cast<std::size_t>(argnum);
  if (width > work_max_chars) width = work_max_chars;
  if (tmpstr.size() < width) tmpstr.append(width - tmpstr.size(), ' ');
  return tmpstr.substr(0, width);
}

// A text in the middle of the width: half of the spare columns in front (the smaller half
// when their number is odd), the rest behind; a text as wide or wider is cut on the right.
std::string CENTER(std::string_view argstr, int argnum) {
  std::string tmpstr = platform::cut(argstr, work_max_chars);
  int tmpdex = (argnum - static_cast<int>(tmpstr.size())) / 2;
  if (tmpdex > 0) {
    tmpstr.insert(0, static_cast<std::size_t>(tmpdex), ' ');
    tmpstr.resize(std::min(tmpstr.size(), work_max_chars));
  }
  return PADRT(tmpstr, argnum);
}
