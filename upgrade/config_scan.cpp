// The block scan (see config_scan.h): the shared tagged block scan from one past
// SCANSTART, accepting the block whose tag begins with TAGPREFIX.
#include "upgrade/config_scan.h"

#include <algorithm>
#include <cstring>

#include "upgrade/config_block.h"

namespace upgrade {

// TAGHEAD is the tag cut to 14 characters, shorter when the length byte is below 14; it
// equals TAGPREFIX only when it has all 14 and they match.
bool tag_head_matches(const std::uint8_t* candidate) {
  const std::size_t head_len = std::min<std::size_t>(candidate[0], TAGPREFIX.size());
  return head_len == TAGPREFIX.size() &&
         std::memcmp(candidate + 1, TAGPREFIX.data(), TAGPREFIX.size()) == 0;
}

ScanResult scan_for_block(const ReadAt& read_at, std::uint8_t* block, std::size_t piece_bytes) {
  return scan_for_tagged_block(read_at, SCANSTART + 1, SCANPREFIX, block, CONFIG_BLOCK_BYTES,
                               tag_head_matches, piece_bytes);
}

}  // namespace upgrade
