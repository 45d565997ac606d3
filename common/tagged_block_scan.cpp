// The piecewise scan for a tagged block (see tagged_block_scan.h).
#include "common/tagged_block_scan.h"

#include <cstring>
#include <vector>

// Each piece holds one byte more than it tests, so that the pair at its last position is
// whole without a read of its own; memchr finds the next position whose first byte matches.
TaggedBlockScan scan_for_tagged_block(const ReadAt& read_at, std::int64_t first,
                                      const std::uint8_t (&quick)[2], std::uint8_t* block,
                                      std::size_t block_size,
                                      const std::function<bool(const std::uint8_t*)>& accept,
                                      std::size_t piece_bytes) {
  if (piece_bytes < 1) piece_bytes = 1;
  std::vector<std::uint8_t> piece(piece_bytes + 1);
  std::int64_t base = first;  // the first position of the current piece
  for (;;) {
    const std::size_t got = read_at(base, piece.data(), piece.size());
    // Positions with both of their bytes in the piece.
    const std::size_t whole = got >= 2 ? got - 1 : 0;
    std::size_t i = 0;
    while (i < whole) {
      const void* hit = std::memchr(piece.data() + i, quick[0], whole - i);
      if (hit == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - piece.data());
      if (piece[i + 1] == quick[1]) {
        const std::int64_t pos = base + static_cast<std::int64_t>(i);
        const std::size_t n = read_at(pos, block, block_size);
        if (n < block_size || accept(block)) return {pos, n};
      }
      ++i;
    }
    if (got < piece.size()) {
      // The file ends in this piece: fewer than two bytes are left at the next position, so
      // the block read there comes up short with what the piece already holds.
      const std::size_t left = got - whole;
      if (left != 0) std::memcpy(block, piece.data() + whole, left);
      return {base + static_cast<std::int64_t>(whole), left};
    }
    base += static_cast<std::int64_t>(piece_bytes);
  }
}
