// The block scan (see config_scan.h): the shared tagged block scan from one past
// SCANSTART, accepting the block whose tag begins with TAGPREFIX.
#include "upgrade/config_scan.h"

#include <array>
#include <cstring>

#include "upgrade/config_block.h"

namespace upgrade {

// Every candidate's length byte is SCANPREFIX's 33, so its head counts 14 characters: a
// block is taken when its first 15 bytes are that length byte and TAGPREFIX.
ScanResult scan_for_block(const ReadAt& read_at, std::uint8_t* block, std::size_t piece_bytes) {
  static_assert(SCANPREFIX[0] >= TAGPREFIX.size() && SCANPREFIX[1] == TAGPREFIX[0]);
  std::array<std::uint8_t, 1 + TAGPREFIX.size()> head{SCANPREFIX[0]};
  std::memcpy(head.data() + 1, TAGPREFIX.data(), TAGPREFIX.size());
  return scan_for_tagged_block(read_at, SCANSTART + 1, SCANPREFIX, head, block,
                               CONFIG_BLOCK_BYTES, piece_bytes);
}

}  // namespace upgrade
