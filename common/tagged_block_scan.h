// The scan for a block that a key tag marks inside a program file, which both programs
// make: the viewer for its document record, the upgrade utility for the menu's
// configuration block. Positions are examined one after another; at each, two bytes are
// tested against the tag's first two; where they match, a whole block is read there and
// judged. The scan ends at the first accepted block, at a candidate that comes up short
// (the file ends inside it), or at the first position with fewer than two bytes left.
// The file is read in large pieces and the scan jumps from one occurrence of the first
// byte to the next, but the positions examined, their order and the answer are those of a
// scan that reads two bytes at every position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads up to count bytes at byte position pos into buf and answers how many came: fewer
// at the end of the file, none past it. It ends the program itself when the file cannot
// be read.
using ReadAt = std::function<std::size_t(std::int64_t pos, std::uint8_t* buf, std::size_t count)>;

struct TaggedBlockScan {
  std::int64_t position = 0;    // where the scan ended
  std::size_t block_bytes = 0;  // bytes of the block read there; below the block size: none
};

// Scans from first on. block (block_size bytes) receives the bytes read at the final
// position: the accepted block, or what the file held there when it came up short.
// accept judges a whole candidate block. piece_bytes is the size of one read of the scan.
TaggedBlockScan scan_for_tagged_block(const ReadAt& read_at, std::int64_t first,
                                      const std::uint8_t (&quick)[2], std::uint8_t* block,
                                      std::size_t block_size,
                                      const std::function<bool(const std::uint8_t*)>& accept,
                                      std::size_t piece_bytes);
