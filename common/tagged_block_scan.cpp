// The piecewise scan for a tagged block (see tagged_block_scan.h).
#include "common/tagged_block_scan.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first position from `from` below `end` whose byte and the byte after it equal the
// two quick bytes, or end. bytes[end] must be readable: it is the second byte of the last
// pair. Sixteen positions are tested at a time where the processor allows it.
std::size_t next_pair(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                      const std::uint8_t (&quick)[2]) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(quick[0]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(quick[1]));
  for (; i + 16 <= end; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
    const int hits =
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second)));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; i < end; ++i) {
    const void* hit = std::memchr(bytes + i, quick[0], end - i);
    if (hit == nullptr) return end;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
    if (bytes[i + 1] == quick[1]) return i;
  }
  return end;
}

}  // namespace

// Each piece holds one byte more than it tests, so that the pair at its last position is
// whole without a read of its own.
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
    for (std::size_t i = next_pair(piece.data(), 0, whole, quick); i < whole;
         i = next_pair(piece.data(), i + 1, whole, quick)) {
      const std::int64_t pos = base + static_cast<std::int64_t>(i);
      const std::size_t n = read_at(pos, block, block_size);
      if (n < block_size || accept(block)) return {pos, n};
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
