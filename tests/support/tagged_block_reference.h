// The plain scans that the fast tagged block scans are checked against: one position at a
// time, a 2-byte read at each, and a whole-block read where those two bytes are the tag's
// first two or where fewer than two came. The menu's configuration scan and the viewer's
// record search are both written here once, for the unit tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

#include "common/tagged_block_scan.h"

namespace scan_reference {

// Scans from first on and ends at the first block that accept takes, or at the first
// candidate whose block read comes up short; block receives the bytes read there.
inline common::TaggedBlockScan tagged_block_scan(const common::ReadAt& read_at, std::int64_t first,
                                         const std::uint8_t (&quick)[2], std::uint8_t* block,
                                         std::size_t block_size,
                                         const std::function<bool(const std::uint8_t*)>& accept) {
  for (std::int64_t pos = first;; ++pos) {
    std::uint8_t two[2];
    if (read_at(pos, two, 2) == 2 && (two[0] != quick[0] || two[1] != quick[1])) continue;
    const std::size_t got = read_at(pos, block, block_size);
    if (got == block_size && !accept(block)) continue;
    return {pos, got};
  }
}

// The menu's configuration block: 3179 bytes from one past 17650, whose tag has the length
// byte 33 and begins with the 14 characters "Zentorix «*» V".
constexpr std::int64_t CONFIG_FIRST_POSITION = 17651;
constexpr std::size_t CONFIG_BLOCK_BYTES = 3179;
inline const char CONFIG_TAG_HEAD[] = "Zentorix \xAE*\xAF V";

// The tag head is the tag cut to 14 characters (fewer when its length byte is below 14); it must
// equal the 14 characters of the prefix, lengths included.
inline bool config_tag_head_matches(const std::uint8_t* block) {
  const std::size_t head = block[0] < 14 ? block[0] : 14;
  return head == 14 && std::memcmp(block + 1, CONFIG_TAG_HEAD, 14) == 0;
}

inline common::TaggedBlockScan config_scan(const common::ReadAt& read_at, std::uint8_t* block) {
  static constexpr std::uint8_t quick[2] = {33, 'Z'};
  return tagged_block_scan(read_at, CONFIG_FIRST_POSITION, quick, block, CONFIG_BLOCK_BYTES,
                           config_tag_head_matches);
}

// The viewer's record search: from start + 1 on, a record of record_size bytes that begins
// with the short string key_id (a length byte, then that many characters: the same length
// and the same characters); the position where it was found, or nothing when the file
// ended first.
inline std::optional<std::int64_t> record_search(const common::ReadAt& read_at, std::int64_t start,
                                                 const std::uint8_t (&tag_len)[2],
                                                 const std::uint8_t* key_id, std::uint8_t* block,
                                                 std::size_t record_size) {
  const auto key_equal = [key_id](const std::uint8_t* candidate) {
    return candidate[0] == key_id[0] && std::memcmp(candidate + 1, key_id + 1, key_id[0]) == 0;
  };
  const common::TaggedBlockScan end =
      tagged_block_scan(read_at, start + 1, tag_len, block, record_size, key_equal);
  if (end.block_bytes != record_size) return std::nullopt;
  return end.position;
}

}  // namespace scan_reference
