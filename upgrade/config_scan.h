// The block scan: finds the configuration block in a menu program file by its key tag.
// Positions are examined one after another from FIRST_SCAN_POSITION; at each, the two bytes
// there must be CANDIDATE_FIRST_BYTES, and the 3179 bytes from there must begin with a tag
// whose first 14 characters are TAG_PREFIX. The scan ends at the first acceptable block, or
// at the first position where fewer than 2 bytes (or, for a candidate, fewer than 3179) are
// left. The file is read in large pieces; the positions, their order and the block accepted
// are those of a scan that reads 2 bytes at every position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/tagged_block_scan.h"

namespace upgrade {

// One piece of the file by default; tests pass small pieces to cross many boundaries.
constexpr std::size_t SCAN_PIECE_BYTES = 1 << 20;

// Scans through read_at. block (3179 bytes) receives the bytes read at the final position:
// the accepted block, or the short remainder of the file. The answer's position is where
// the scan ended, its block_bytes the bytes read into block there (below 3179: no block).
common::TaggedBlockScan scan_for_block(const common::ReadAt& read_at, std::uint8_t* block,
                               std::size_t piece_bytes = SCAN_PIECE_BYTES);

}  // namespace upgrade
