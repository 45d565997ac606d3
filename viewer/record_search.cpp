// The piecewise search for the document record (see record_search.h): the shared tagged
// block scan, accepting the block whose key tag equals the viewer's.
#include "viewer/record_search.h"

std::optional<std::int64_t> find_record(const ReadAt& read_at, std::int64_t start,
                                        const std::uint8_t (&tag_len)[2], const TagString& key_id,
                                        TABREC& block, std::size_t piece_bytes) {
  const auto key_tag_matches = [&block, &key_id](const std::uint8_t*) {
    return block.KEYIDREC == key_id;
  };
  const TaggedBlockScan found =
      scan_for_tagged_block(read_at, start + 1, tag_len, reinterpret_cast<std::uint8_t*>(&block),
                            RECORD_SIZE, key_tag_matches, piece_bytes);
  if (found.block_bytes < RECORD_SIZE) return std::nullopt;
  return found.position;
}
