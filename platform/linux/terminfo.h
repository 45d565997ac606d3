// terminfo, the one door to the terminal database: the description of the terminal that
// TERM names, its capabilities read by name, parameters filled in, and padding dropped.
// The only file of the platform that includes term.h; the rest of the Linux host gets the
// terminal's strings from here as plain strings.
#pragma once

#include <string>
#include <string_view>

namespace platform::terminfo {

// Loads the description of the terminal type that TERM names, for the terminal on fd;
// false when terminfo does not know the type. Capabilities can be read until unload.
bool load(int fd);
void unload();

// A string capability of the loaded terminal; empty when it lacks it.
std::string string_capability(const char* name);
bool flag_capability(const char* name);
// A number capability; 0 or less when the terminal has none.
int number_capability(const char* name);

// A parameterised capability with its parameters filled in; empty when cap is empty.
// Needs no loaded terminal.
std::string expanded(const std::string& cap, int a);
std::string expanded(const std::string& cap, int a, int b);

// A capability without its padding delays ($<5>, $<2/>): tputs would wait them out, and
// no terminal this runs on needs them.
std::string without_padding(std::string_view cap);

}  // namespace platform::terminfo
