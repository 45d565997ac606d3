// The windowed scan for a tagged block (see tagged_block_scan.h).
#include "common/tagged_block_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAGGED_SCAN_AVX2 1
#endif

namespace common {

namespace {

#if defined(TAGGED_SCAN_AVX2)
// The first group of 64 positions from i on that holds a matching pair, or the first i with
// fewer than 64 positions left before end; bytes[end] must be readable. Most files hold a
// pair about once in 64 KiB, so nearly all of the file passes through this loop.
__attribute__((target("avx2"))) std::size_t skip_pairless_avx2(const std::uint8_t* bytes,
                                                                std::size_t i, std::size_t end,
                                                                const std::uint8_t (&quick)[2]) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(quick[0]));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(quick[1]));
  for (; i + 64 <= end; i += 64) {
    const auto* at = reinterpret_cast<const __m256i*>(bytes + i);
    const auto* after = reinterpret_cast<const __m256i*>(bytes + i + 1);
    const __m256i low = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at), first),
                                         _mm256_cmpeq_epi8(_mm256_loadu_si256(after), second));
    const __m256i high =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at + 1), first),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(after + 1), second));
    const __m256i any = _mm256_or_si256(low, high);
    if (!_mm256_testz_si256(any, any)) break;
  }
  return i;
}

// Asked once; the processor's description is filled in first, whatever the order in which
// the program's static data is set up.
bool has_avx2() {
  static const bool answer = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
  return answer;
}
#endif

// Skips ahead over positions without a matching pair where the processor has a fast way.
std::size_t skip_pairless(const std::uint8_t* bytes, std::size_t i, std::size_t end,
                          const std::uint8_t (&quick)[2]) {
#if defined(TAGGED_SCAN_AVX2)
  if (has_avx2()) return skip_pairless_avx2(bytes, i, end, quick);
#endif
  (void)bytes;
  (void)end;
  (void)quick;
  return i;
}

// Do the bytes at p begin a taken block: the quick pair, then the head?
bool begins_block(const std::uint8_t* p, const std::uint8_t (&quick)[2],
                  std::span<const std::uint8_t> head) {
  return p[0] == quick[0] && p[1] == quick[1] && std::memcmp(p, head.data(), head.size()) == 0;
}

// The first position from `from` below `end` whose bytes begin a taken block, or end. Every
// position below end must have its whole block readable behind it. Sixteen positions are
// tested at a time where the processor allows it: by their quick pair first, and only where
// some pair matches, by the head's bytes one after another until none of the sixteen is left.
std::size_t next_block(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                       const std::uint8_t (&quick)[2], std::span<const std::uint8_t> head) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(static_cast<char>(quick[0]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(quick[1]));
  // Where the head begins with the pair, its first two bytes need no second look.
  const std::size_t head_from = head[0] == quick[0] && head[1] == quick[1] ? 2 : 0;
  for (;;) {
    i = skip_pairless(bytes, i, end, quick);
    const std::size_t group_start = i;
    const std::size_t group_end = std::min(i + 64, end);
    for (; i + 16 <= group_end; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
      __m128i left = _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second));
      int hits = _mm_movemask_epi8(left);
      for (std::size_t k = head_from; hits != 0 && k < head.size(); ++k) {
        const __m128i at_k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + k));
        const __m128i want_k = _mm_set1_epi8(static_cast<char>(head[k]));
        left = _mm_and_si128(left, _mm_cmpeq_epi8(at_k, want_k));
        hits = _mm_movemask_epi8(left);
      }
      if (hits != 0)
        return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
    if (i == group_start) break;  // fewer than 16 positions left
  }
#endif
  for (; i < end; ++i) {
    const void* hit = std::memchr(bytes + i, quick[0], end - i);
    if (hit == nullptr) return end;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
    if (begins_block(bytes + i, quick, head)) return i;
  }
  return end;
}

// The first position from `from` below `end` whose byte and the byte after it equal the
// two quick bytes, or end. bytes[end] must be readable: it is the second byte of the last
// pair.
std::size_t next_pair(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                      const std::uint8_t (&quick)[2]) {
  for (std::size_t i = from; i < end; ++i) {
    const void* hit = std::memchr(bytes + i, quick[0], end - i);
    if (hit == nullptr) return end;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes);
    if (bytes[i + 1] == quick[1]) return i;
  }
  return end;
}

}  // namespace

// The window holds the file from base on. Positions whose whole block lies in the window
// are judged there; the first position whose block reaches past it either waits for the
// window to slide (the positions before it are done, the bytes from it on are kept and
// more are read behind them) or, once the file has ended in the window, comes up short.
// A position without a matching pair needs only its two bytes, so the window keeps no more
// than it must: from the first matching pair among the positions not yet judged, or else
// the last byte alone.
TaggedBlockScan scan_for_tagged_block(const ReadAt& read_at, std::int64_t first,
                                      const std::uint8_t (&quick)[2],
                                      std::span<const std::uint8_t> head, std::uint8_t* block,
                                      std::size_t block_size, std::size_t piece_bytes) {
  if (piece_bytes < 1) piece_bytes = 1;
  std::vector<std::uint8_t> window(piece_bytes + block_size - 1);
  std::int64_t base = first;  // the file position of window[0]
  std::size_t have = 0;       // bytes in the window
  std::size_t next = 0;       // the next position to judge, counted from base
  bool file_ended = false;    // the last read came up short: the file ends at base + have
  for (;;) {
    const std::size_t whole_end = have >= block_size ? have - block_size + 1 : 0;
    if (next < whole_end) {
      const std::size_t hit = next_block(window.data(), next, whole_end, quick, head);
      if (hit < whole_end) {
        std::memcpy(block, window.data() + hit, block_size);
        return {base + static_cast<std::int64_t>(hit), block_size};
      }
      next = whole_end;
    }
    // Positions from next on with both bytes of their pair in the window.
    const std::size_t pairs_end = have >= 1 ? have - 1 : 0;
    const std::size_t pair = next_pair(window.data(), next, pairs_end, quick);
    if (file_ended) {
      // Every block from here on comes up short: the first matching pair ends the scan, or
      // else the first position with fewer than two bytes left.
      const std::size_t left = have - pair;
      if (left != 0) std::memcpy(block, window.data() + pair, left);
      return {base + static_cast<std::int64_t>(pair), left};
    }
    std::memmove(window.data(), window.data() + pair, have - pair);
    base += static_cast<std::int64_t>(pair);
    have -= pair;
    next = 0;
    const std::size_t wanted = window.size() - have;
    const std::size_t got = read_at(base + static_cast<std::int64_t>(have), window.data() + have,
                                    wanted);
    have += got;
    file_ended = got < wanted;
  }
}

}  // namespace common
