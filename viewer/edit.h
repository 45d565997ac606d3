// vellix --edit: the document edited in the user's editor and stored when it changed.
#pragma once

namespace viewer {

// Exports the document to a private temporary file in the locale's text, runs the user's
// editor on it, and imports and stores what the editor left, as F9 and Esc do; ends the
// program.
[[noreturn]] void edit_document();

}  // namespace viewer
