// The release's version text (see release.h). RELEASE_NAME and RELEASE_VERSION come from
// the build's project version.
#include "common/release.h"

namespace script {

std::string_view release_name() { return RELEASE_NAME; }
std::string_view release_version() { return RELEASE_VERSION; }

std::string version_text(std::string_view program, std::string_view program_version) {
  std::string text(program);
  text += " (";
  text += release_name();
  text += ' ';
  text += release_version();
  text += ") ";
  text += program_version;
  text +=
      "\nCopyright (C) 2026 The vellix and zxxfer developers.\n"
      "License: MIT <https://opensource.org/licenses/MIT>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

}  // namespace script
