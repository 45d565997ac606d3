// The export of the document to a text file and its import back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "viewer/viewer.h"

namespace viewer {

// Sets the export file's name and path from the program's own path: the export file is
// named after the program and lies in the current directory.
void name_export_file(ExportFile& file);

// Writes lines 0 to the last line to the export file, turning an older export into the
// backup. Answers the key that dismissed its message, when it showed one.
std::optional<std::uint8_t> export_text(ViewerState& state);
// Reads the export file into the document, fills the last page and marks the import.
// Answers the key for the command bar when it showed a message: Enter after a missing
// file, the key that dismissed the warning that text may be lost.
// A UTF-8 text that code page 437 cannot hold stops the import with state.refusal set.
std::optional<std::uint8_t> import_text(ViewerState& state);

// "vellix: FILE: line L, column C: what" for the import's refusal.
std::string refusal_line(const ViewerState& state);

}  // namespace viewer
