// Filling and centring to a width: the title row, the status row and the centred messages
// depend on the exact count of blanks.
#include <gtest/gtest.h>

#include <string>

#include "viewer/viewer.h"

namespace {

using namespace viewer;

struct FillCase {
  std::string text;
  int width;
  std::string padded;    // pad_right
  std::string centred;   // center
};

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(ViewerFill, PadsAndCentresToTheWidth) {
  const std::string title34 = letters(34);
  const FillCase cases[] = {
      {"abc", 5, "abc  ", " abc "},
      {"ab", 5, "ab   ", " ab  "},                 // odd spare: the smaller half in front
      {title34, 79, title34 + blanks(45), blanks(22) + title34 + blanks(23)},
      {"abcdef", 3, "abc", "abc"},                  // longer than the width: cut on the right
      {"abc", 3, "abc", "abc"},
      {"x", 1, "x", "x"},
      {"", 1, " ", " "},
      {"x", 0, "", ""},
      {"x", -4, "", ""},
      {"", 80, blanks(80), blanks(80)},
      {letters(100), 80, letters(80), letters(80)},  // the work string holds 80
      {letters(100), 79, letters(79), letters(79)},
      // A width beyond 80 gives the most a row holds, instead of never ending.
      {"ab", 81, "ab" + blanks(78), blanks(39) + "ab" + blanks(39)},
      {"ab", 300, "ab" + blanks(78), blanks(80)},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " in width " +
                 std::to_string(c.width));
    EXPECT_EQ(pad_right(c.text, c.width), c.padded);
    EXPECT_EQ(center(c.text, c.width), c.centred);
  }
}

}  // namespace
