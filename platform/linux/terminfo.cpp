// terminfo through the tinfo library (see terminfo.h). ncurses itself is never linked:
// nothing here reads keys, draws or changes the line's modes.
#include "platform/linux/terminfo.h"

#include <curses.h>
#include <term.h>

namespace platform::terminfo {

// Lookups by name read the library's global cur_term, which load fills and unload frees, so they
// belong between those two calls. Expansion and padding removal need only the string passed in.
// Every string result is a copy the caller owns.
bool load(int fd) {
  // Given somewhere to put the error, setupterm returns ERR; with a null pointer it would print a
  // message and exit the program.
  int setup_error = 0;
  return setupterm(nullptr, fd, &setup_error) == OK;
}

void unload() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

std::string string_capability(const char* name) {
  const char* cap = tigetstr(const_cast<char*>(name));
  // tigetstr answers null for an absent capability and -1 for a name that is no string capability.
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return {};
  return cap;
}

// A name that is no flag gives -1, hence the test for above 0.
bool flag_capability(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

int number_capability(const char* name) { return tigetnum(const_cast<char*>(name)); }

std::string expanded(const std::string& cap, int a) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  // Copied because the library reuses its result buffer on the next expansion.
  return s ? std::string(s) : std::string();
}

std::string expanded(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

std::string without_padding(std::string_view cap) {
  std::string out;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      const std::size_t end = cap.find('>', i + 2);
      if (end != std::string_view::npos) {
        // Lands on the '>' and the loop's ++i steps past it: in "a$<5>b" i goes from 1 to 4,
        // giving "ab". An unclosed "$<" is kept as text.
        i = end;
        continue;
      }
    }
    out += cap[i];
  }
  return out;
}

}  // namespace platform::terminfo
