// The piecewise search for the document record (see record_search.h).
#include "viewer/record_search.h"

#include <cstring>
#include <vector>

namespace {

enum class Candidate { accepted, rejected, short_read };

// Reads the whole record at pos into block and judges it by its key tag.
Candidate read_candidate(const ReadAt& read_at, std::int64_t pos, const TagString& key_id,
                         TABREC& block) {
  std::size_t got = read_at(pos, reinterpret_cast<std::uint8_t*>(&block), RECORD_SIZE);
  if (got != RECORD_SIZE) return Candidate::short_read;
  return block.KEYIDREC == key_id ? Candidate::accepted : Candidate::rejected;
}

}  // namespace

// Scans piece after piece; each piece holds one byte more than it tests, so that the pair at
// its last position is whole without a read of its own.
std::optional<std::int64_t> find_record(const ReadAt& read_at, std::int64_t start,
                                        const std::uint8_t (&tag_len)[2], const TagString& key_id,
                                        TABREC& block, std::size_t piece_bytes) {
  if (piece_bytes < 1) piece_bytes = 1;
  std::vector<std::uint8_t> piece(piece_bytes + 1);
  std::int64_t base = start + 1;  // the first position of the current piece
  for (;;) {
    std::size_t got = read_at(base, piece.data(), piece.size());
    // Positions with both bytes in the piece; when the piece is short the file ends at
    // base + got, and the position after the last whole pair has fewer than two bytes.
    std::size_t whole = got >= 2 ? got - 1 : 0;
    for (std::size_t i = 0; i < whole; ++i) {
      if (piece[i] != tag_len[0] || piece[i + 1] != tag_len[1]) continue;
      std::int64_t pos = base + static_cast<std::int64_t>(i);
      switch (read_candidate(read_at, pos, key_id, block)) {
        case Candidate::accepted: return pos;
        case Candidate::short_read: return std::nullopt;  // the file ends inside this block
        case Candidate::rejected: break;
      }
    }
    // A short piece: fewer than two bytes are left at base + whole, so the record read
    // there would come up short and end the search.
    if (got < piece.size()) return std::nullopt;
    base += static_cast<std::int64_t>(piece_bytes);
  }
}
