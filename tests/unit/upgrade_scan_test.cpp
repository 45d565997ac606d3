// The block scan over large pieces against a scan that reads 2 bytes at every position:
// the same end position, the same count and the same block, for files built to put blocks,
// false starts and the file's end at the places where pieces meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/menu_fixture.h"
#include "support/tagged_block_reference.h"
#include "upgrade/config_block.h"
#include "upgrade/config_scan.h"

namespace {

using menu_fixture::Bytes;
using menu_fixture::Placement;

constexpr std::int64_t FIRST = menu_fixture::FIRST_BLOCK_POSITION;
constexpr std::size_t BLOCK = menu_fixture::BLOCK_BYTES;

// A file in memory, read as the DOS file would be; counts the reads.
struct MemoryFile {
  Bytes bytes;
  int reads = 0;
  std::int64_t bytes_asked = 0;
  common::ReadAt reader() {
    return [this](std::int64_t pos, std::uint8_t* buf, std::size_t count) {
      ++reads;
      bytes_asked += static_cast<std::int64_t>(count);
      if (pos >= static_cast<std::int64_t>(bytes.size())) return std::size_t{0};
      const std::size_t n = std::min(count, bytes.size() - static_cast<std::size_t>(pos));
      std::memcpy(buf, bytes.data() + pos, n);
      return n;
    };
  }
};

Bytes block_v210(std::uint8_t seed = 1) { return menu_fixture::make_block({.seed = seed}); }

Bytes block_with_length_byte(int length_byte) {
  return menu_fixture::make_block({.tag_length_byte = length_byte});
}

struct ScanCase {
  const char* name;
  Bytes file;
  std::int64_t position;  // where the scan must end
  bool found;             // with a whole block there
};

std::vector<ScanCase> scan_cases() {
  using menu_fixture::make_file;
  const Bytes block = block_v210();
  const std::int64_t near_end = 30000;
  return {
      {"block at the first position", make_file(FIRST, {{FIRST, block}}), FIRST, true},
      {"block one before the first position is never seen",
       make_file(40000, {{FIRST - 1, block}}), 39999, false},
      {"file shorter than two bytes past the start", make_file(FIRST + 1, {}), FIRST, false},
      {"file ending exactly at the start", make_file(FIRST - 1, {}), FIRST, false},
      {"empty file", Bytes{}, FIRST, false},
      {"false start passed over, block behind it",
       make_file(FIRST, {{FIRST, menu_fixture::false_start()}, {FIRST + 1, block}}), FIRST + 1,
       true},
      {"tag head with a length byte of 32 is no block",
       make_file(FIRST + 200 + BLOCK,
                 {{FIRST + 100, block_with_length_byte(32)}, {FIRST + 200, block}}),
       FIRST + 200, true},
      {"tag head with a length byte of 34 is no block",
       make_file(FIRST + 200 + BLOCK,
                 {{FIRST + 100, block_with_length_byte(34)}, {FIRST + 200, block}}),
       FIRST + 200, true},
      {"block cut by the end of the file ends the scan there",
       make_file(near_end, {{near_end - BLOCK + 1, Bytes(block.begin(), block.end() - 1)}}),
       near_end - BLOCK + 1, false},
      {"false start close to the end ends the scan there",
       make_file(near_end, {{near_end - 100, menu_fixture::false_start()}}), near_end - 100,
       false},
      {"a whole block ending at the last byte is found",
       make_file(near_end, {{near_end - BLOCK, block}}), near_end - BLOCK, true},
      {"the first of two blocks wins",
       make_file(FIRST, {{FIRST + 5000, block}, {FIRST + 9000, block_v210(2)}}), FIRST + 5000,
       true},
      {"block far out, past the first megabyte",
       make_file(3'000'000, {{2'500'000, block}}), 2'500'000, true},
  };
}

TEST(BlockScan, EndsWhereAndAsTheByteByByteScanDoes) {
  for (const ScanCase& c : scan_cases()) {
    SCOPED_TRACE(c.name);
    MemoryFile file{c.file};
    std::vector<std::uint8_t> expected_block(BLOCK), block(BLOCK);
    const common::TaggedBlockScan want =
        scan_reference::config_scan(file.reader(), expected_block.data());
    ASSERT_EQ(want.position, c.position);
    ASSERT_EQ(want.block_bytes == BLOCK, c.found);

    const common::TaggedBlockScan got = upgrade::scan_for_block(file.reader(), block.data());
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.block_bytes, want.block_bytes);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + got.block_bytes,
                           expected_block.begin()));
  }
}

// Small pieces put every case's interesting bytes across piece boundaries; noisy files
// full of 0x21 'Z' pairs put candidates at every boundary offset.
TEST(BlockScan, PieceBoundariesChangeNothing) {
  std::vector<ScanCase> cases = scan_cases();
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    const std::int64_t at = FIRST + 3000 + seed * 997;
    cases.push_back({"noisy", menu_fixture::make_file(at + BLOCK + 50, {{at, block_v210()}},
                                                      menu_fixture::Filler::Noisy, seed),
                     at, true});
    cases.push_back({"noisy, no block",
                     menu_fixture::make_file(FIRST + 20000, {}, menu_fixture::Filler::Noisy, seed),
                     0, false});
  }
  for (const ScanCase& c : cases) {
    MemoryFile file{c.file};
    std::vector<std::uint8_t> expected_block(BLOCK);
    const common::TaggedBlockScan want =
        scan_reference::config_scan(file.reader(), expected_block.data());
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, BLOCK, BLOCK + 1, BLOCK + 2,
                              std::size_t{4096}, std::size_t{7000}}) {
      SCOPED_TRACE(std::string(c.name) + ", piece " + std::to_string(piece));
      std::vector<std::uint8_t> block(BLOCK);
      const common::TaggedBlockScan got = upgrade::scan_for_block(file.reader(), block.data(), piece);
      EXPECT_EQ(got.position, want.position);
      EXPECT_EQ(got.block_bytes, want.block_bytes);
      EXPECT_TRUE(std::equal(block.begin(), block.begin() + got.block_bytes,
                             expected_block.begin()));
    }
  }
}

// The point of the pieces: a 3 MB file without a block takes a handful of reads.
TEST(BlockScan, ReadsLargePieces) {
  MemoryFile file{menu_fixture::make_file(3'000'000, {})};
  std::vector<std::uint8_t> block(BLOCK);
  upgrade::scan_for_block(file.reader(), block.data());
  EXPECT_LE(file.reads, 5);
}

// Each byte is read about once whatever the file holds: a file made of the tag's first two
// bytes over and over (a candidate at every other position) or of its first byte alone
// costs the reads of a file without any candidate.
TEST(BlockScan, ReadsEachByteAboutOnceWhateverTheFileHolds) {
  constexpr std::size_t size = 2'000'000;
  const struct {
    const char* name;
    std::uint8_t even, odd;
  } fillings[] = {{"0x21 'Z' pairs", 0x21, 'Z'}, {"0x21 only", 0x21, 0x21}, {"'Z' only", 'Z', 'Z'}};
  for (const auto& filling : fillings) {
    SCOPED_TRACE(filling.name);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = i % 2 == 0 ? filling.even : filling.odd;
    MemoryFile file{bytes};
    std::vector<std::uint8_t> block(BLOCK);
    const common::TaggedBlockScan got = upgrade::scan_for_block(file.reader(), block.data());
    EXPECT_LT(got.block_bytes, BLOCK);
    EXPECT_LE(file.reads, static_cast<int>(size / upgrade::SCAN_PIECE_BYTES) + 2);
    EXPECT_LE(file.bytes_asked,
              static_cast<std::int64_t>(size + upgrade::SCAN_PIECE_BYTES + BLOCK));
  }
}

}  // namespace
