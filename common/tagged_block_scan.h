// The scan for a block that a key tag marks inside a program file, which both programs
// make: the viewer for its document record, the upgrade utility for the menu's
// configuration block. Positions are examined one after another; at each, two bytes are
// tested against the tag's first two; where they match, the whole block there is judged:
// it is taken when it begins with the tag's head. The scan ends at the first block taken,
// at a candidate that comes up short (the file ends inside it), or at the first position
// with fewer than two bytes left.
// The file is read once, front to back, into a window that slides over it; every
// candidate is judged in the window, sixteen positions at a time where the processor
// allows it. The positions examined, their order and the answer are those of a scan that
// reads two bytes at every position and a whole block at every candidate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Reads up to count bytes at byte position pos into buf and answers how many came: fewer
// at the end of the file, none past it. It ends the program itself when the file cannot
// be read.
namespace common {

using ReadAt = std::function<std::size_t(std::int64_t pos, std::uint8_t* buf, std::size_t count)>;

struct TaggedBlockScan {
  std::int64_t position = 0;    // where the scan ended
  std::size_t block_bytes = 0;  // bytes of the block read there; below the block size: none
};

// Scans from first on. A whole candidate (block_size bytes whose first two are quick) is
// taken when its first head.size() bytes are head; 2 <= head.size() <= block_size. block
// receives the bytes at the final position: the block taken, or what the file held there
// when it came up short. Each read of the scan asks for at least piece_bytes bytes.
TaggedBlockScan scan_for_tagged_block(const ReadAt& read_at, std::int64_t first,
                                      const std::uint8_t (&quick)[2],
                                      std::span<const std::uint8_t> head, std::uint8_t* block,
                                      std::size_t block_size, std::size_t piece_bytes);

}  // namespace common
