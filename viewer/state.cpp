// The viewer's three status texts.
#include <string_view>

#include "viewer/viewer.h"

namespace {

// The words stand in fixed columns in all three texts; a key that does not apply at that
// place of the document is blanked out in its width.
constexpr std::string_view top_of_file =
    " Top Of File:       End,       PgDn,          DnArrow,     F1:Switch, Esc:Exit ";
constexpr std::string_view mid_of_file =
    " Mid Of File: Home, End, PgUp, PgDn, UpArrow, DnArrow,     F1:Switch, Esc:Exit ";
constexpr std::string_view end_of_file =
    " End Of File: Home,      PgUp,       UpArrow,              F1:Switch, Esc:Exit ";
static_assert(top_of_file.size() == 79);
static_assert(mid_of_file.size() == 79);
static_assert(end_of_file.size() == 79);

}  // namespace

namespace viewer {

constinit const std::string_view STATUS_TOP_OF_FILE = top_of_file;
constinit const std::string_view STATUS_MID_OF_FILE = mid_of_file;
constinit const std::string_view STATUS_END_OF_FILE = end_of_file;

}  // namespace viewer
