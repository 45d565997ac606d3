// The block scan (see config_scan.h): the shared tagged block scan from
// FIRST_SCAN_POSITION, accepting the block whose tag begins with TAG_PREFIX.
#include "upgrade/config_scan.h"

#include <array>
#include <cstring>

#include "upgrade/config_block.h"

namespace upgrade {

// Every candidate's length byte is CANDIDATE_FIRST_BYTES' 33, so its head counts 14
// characters: a block is taken when its first 15 bytes are that length byte and TAG_PREFIX.
common::TaggedBlockScan scan_for_block(const common::ReadAt& read_at, std::uint8_t* block,
                               std::size_t piece_bytes) {
  static_assert(CANDIDATE_FIRST_BYTES[0] >= TAG_PREFIX.size() &&
                CANDIDATE_FIRST_BYTES[1] == TAG_PREFIX[0]);
  std::array<std::uint8_t, 1 + TAG_PREFIX.size()> head{CANDIDATE_FIRST_BYTES[0]};
  std::memcpy(head.data() + 1, TAG_PREFIX.data(), TAG_PREFIX.size());
  return common::scan_for_tagged_block(read_at, FIRST_SCAN_POSITION, CANDIDATE_FIRST_BYTES, head, block,
                               CONFIG_BLOCK_BYTES, piece_bytes);
}

}  // namespace upgrade
