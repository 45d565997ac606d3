// The piecewise search for the document record (see record_search.h): the shared tagged
// block scan, taking the block whose key tag equals the viewer's.
#include "viewer/record_search.h"

#include <vector>

namespace viewer {

std::optional<std::int64_t> find_record(const common::ReadAt& read_at, std::int64_t start,
                                        const TagHead& head, const TagString& key,
                                        DocumentRecord& block, std::size_t piece_bytes) {
  // Two short strings are equal when their length bytes and counted characters are: the
  // record must begin with the key's length byte and characters. An empty key gets the
  // pair's second byte as well, which every candidate has anyway.
  const std::string_view key_chars = key.view();
  std::vector<std::uint8_t> key_head{key.len};
  key_head.insert(key_head.end(), key_chars.begin(), key_chars.end());
  if (key_head.size() < 2) key_head.push_back(head.bytes[1]);
  const common::TaggedBlockScan found =
      common::scan_for_tagged_block(read_at, start + 1, head.bytes, key_head,
                            reinterpret_cast<std::uint8_t*>(&block), RECORD_SIZE, piece_bytes);
  if (found.block_bytes < RECORD_SIZE) return std::nullopt;
  return found.position;
}

std::optional<std::int64_t> find_stored_record(const common::ReadAt& read_at,
                                               std::int32_t stored_position, const TagHead& head,
                                               const TagString& key, DocumentRecord& block,
                                               std::size_t piece_bytes) {
  constexpr std::int64_t first_start = FIRST_SEARCH_POSITION - 1;
  const std::int64_t start = stored_position == 0 ? first_start : stored_position;
  const std::optional<std::int64_t> found =
      find_record(read_at, start, head, key, block, piece_bytes);
  if (found || start == first_start) return found;
  return find_record(read_at, first_start, head, key, block, piece_bytes);
}

}  // namespace viewer
