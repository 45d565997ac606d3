// The viewer's global state and its three status texts. Everything here lives for the whole
// run; start-up sets what depends on the display and on the program's own path.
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

constinit const std::string_view STATPGDN = top_of_file;
constinit const std::string_view STATDFLT = mid_of_file;
constinit const std::string_view STATPGUP = end_of_file;

std::uint8_t KBKEY = HOME;
std::int16_t TOPLINE = 1;
std::int16_t LINENUM = 0;
bool UPDATED = false;
std::string STATLINE{top_of_file};
std::string STATDUMP;
std::string TMPPATH;
std::string TMPDIR;
std::string TMPNAME;
std::string TMPEXT;
std::uint16_t VIDEOSEG = 0xB800;
std::uint8_t OLDSCREEN[platform::VIDEOLEN];
std::int16_t ROW = 1, COL = 1;
REGISTERS REG;
