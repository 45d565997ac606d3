// The viewer's document record by a short name, for the viewer's in-process tests.
#pragma once

#include "viewer/record.h"

namespace viewer_document {

// The record the viewer shows, edits and stores: the shipped record in memory.
inline viewer::DocumentRecord& document = viewer::vellix_document_record;

}  // namespace viewer_document
