// The block scan over pieces of the file: each piece is examined in memory, and a new piece
// is read from the current position whenever the bytes a test needs run past the piece.
#include "upgrade/config_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "upgrade/config_block.h"

namespace upgrade {

// TAGHEAD is the tag cut to 14 characters, shorter when the length byte is below 14; it
// equals TAGPREFIX only when it has all 14 and they match.
bool tag_head_matches(const std::uint8_t* candidate) {
  const std::size_t head_len = std::min<std::size_t>(candidate[0], TAGPREFIX.size());
  return head_len == TAGPREFIX.size() &&
         std::memcmp(candidate + 1, TAGPREFIX.data(), TAGPREFIX.size()) == 0;
}

namespace {

// The piece of the file held in memory: bytes from base, and whether the file ended in it.
struct Piece {
  std::vector<std::uint8_t> bytes;
  std::int64_t base = 0;
  std::size_t got = 0;
  bool file_ends = false;

  // Are n bytes from pos all in the piece?
  bool holds(std::int64_t pos, std::size_t n) const {
    return pos >= base && static_cast<std::size_t>(pos - base) + n <= got;
  }
  // Does the file end less than n bytes after pos, as far as the piece shows?
  bool ends_before(std::int64_t pos, std::size_t n) const {
    return file_ends && pos >= base && !holds(pos, n);
  }
  void read_from(const ReadAt& read_at, std::int64_t pos) {
    base = pos;
    got = read_at(pos, bytes.data(), bytes.size());
    file_ends = got < bytes.size();
  }
  const std::uint8_t* at(std::int64_t pos) const { return bytes.data() + (pos - base); }
};

}  // namespace

// Every position examined is either passed over on its two bytes, taken as a candidate and
// rejected on its tag, or the end; a refill always starts at the position being examined,
// and a piece holds at least a whole block, so a refill answers the question it was read for.
ScanResult scan_for_block(const ReadAt& read_at, std::uint8_t* block, std::size_t piece_bytes) {
  Piece piece;
  piece.bytes.resize(std::max(piece_bytes, CONFIG_BLOCK_BYTES));
  piece.base = SCANSTART + 1;
  piece.got = 0;
  piece.file_ends = false;

  for (std::int64_t pos = SCANSTART + 1;; ++pos) {
    if (!piece.holds(pos, 2) && !piece.ends_before(pos, 2)) piece.read_from(read_at, pos);
    if (piece.holds(pos, 2)) {
      const std::uint8_t* two = piece.at(pos);
      if (two[0] != SCANPREFIX[0] || two[1] != SCANPREFIX[1]) continue;
    }
    // A candidate, or the end of the file: the whole block is read from here.
    if (!piece.holds(pos, CONFIG_BLOCK_BYTES) && !piece.ends_before(pos, CONFIG_BLOCK_BYTES))
      piece.read_from(read_at, pos);
    if (!piece.holds(pos, CONFIG_BLOCK_BYTES)) {
      const std::size_t left = piece.got - static_cast<std::size_t>(pos - piece.base);
      std::memcpy(block, piece.at(pos), left);
      return {pos, left};
    }
    if (tag_head_matches(piece.at(pos))) {
      std::memcpy(block, piece.at(pos), CONFIG_BLOCK_BYTES);
      return {pos, CONFIG_BLOCK_BYTES};
    }
  }
}

}  // namespace upgrade
