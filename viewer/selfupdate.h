// The rewrite of the document record inside the viewer's own program file.
#pragma once

#include "viewer/viewer.h"

namespace viewer {

// Finds the record in the program file and writes the state's document into it; returns
// only when it was written and the file closed, else ends the program itself.
void store_document(ViewerState& state);

}  // namespace viewer
