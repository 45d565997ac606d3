// What --version prints for both programs: the program's own version, the release that
// ships it, and the licence, in the GNU form.
#pragma once

#include <string>
#include <string_view>

namespace script {

// The release's name and version as the build gives them ("vellix-zxxfer", "1.0.0").
std::string_view release_name();
std::string_view release_version();

// "PROGRAM (RELEASE_NAME RELEASE_VERSION) PROGRAM_VERSION", then the copyright, the
// licence and the warranty lines, each ended by a line feed.
std::string version_text(std::string_view program, std::string_view program_version);

}  // namespace script
