// The search for the document record in a program file: the positions from start + 1 on,
// each tested by its two bytes against the tag's length byte and first character, and a
// whole record read where they match. The file is read in large pieces, but the answer is
// the one a position-by-position search gives: the same positions in the same order, the
// same block accepted, and the same early end where a block comes up short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/tagged_block_scan.h"
#include "viewer/record.h"

namespace viewer {

// The size of one piece of the scan.
constexpr std::size_t SEARCH_PIECE_BYTES = 256 * 1024;

// Tries the positions start + 1, start + 2, ... in turn. At a position whose two bytes equal
// head it reads a whole record into block: a short read ends the search with no answer, a
// block whose key tag equals key ends it with that position, any other block lets the
// search go on. A position with fewer than two bytes left ends it with no answer too (the
// record read there would come up short). piece_bytes is the scan's piece size.
std::optional<std::int64_t> find_record(const common::ReadAt& read_at, std::int64_t start,
                                        const TagHead& head, const TagString& key,
                                        DocumentRecord& block,
                                        std::size_t piece_bytes = SEARCH_PIECE_BYTES);

// The self-update's search: from the stored position (the record's last place minus 1), or
// from FIRST_SEARCH_POSITION when none is stored (0). A record that moved towards the start
// of the file since it was stored, as when the program file was stripped or packed, lies
// before the stored position: where the first search finds none, a second one runs from
// FIRST_SEARCH_POSITION before the file counts as corrupted.
std::optional<std::int64_t> find_stored_record(const common::ReadAt& read_at,
                                               std::int32_t stored_position, const TagHead& head,
                                               const TagString& key, DocumentRecord& block,
                                               std::size_t piece_bytes = SEARCH_PIECE_BYTES);

}  // namespace viewer
