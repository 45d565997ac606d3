// Menu program files for the upgrade utility's tests: any size, configuration blocks at
// chosen positions, false starts, tags of other lengths and versions, long banners, and the
// distribution copy to go with them. Files are made by code, never checked in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace menu_fixture {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t BLOCK_BYTES = 3179;
constexpr std::size_t TAG_OFFSET = 0;
constexpr std::size_t TAG_FIELD_BYTES = 34;
constexpr std::size_t BANNER_OFFSET = 918;
constexpr std::size_t BANNER_FIELD_BYTES = 77;
// The first position where a block is looked for.
constexpr std::int64_t FIRST_BLOCK_POSITION = 17651;

// Tags as releases of the menu program carry them (code page 437 bytes).
inline const std::string TAG_V220 = "Zentorix \xAE*\xAF V2.20 \xAE\xAF 08 May 1988";
inline const std::string TAG_V210 = "Zentorix \xAE*\xAF V2.10 \xAE\xAF 17 Nov 1987";
inline const std::string BANNER_V220 = "Zentorix - Ver. 2.20 - Tallowmere";
// A user's banner longer than the release's.
inline const std::string LONG_BANNER =
    "Zentorix - Ver. 2.10 - Tallowmere - licensed to Harrow & Finch, Accounts Dept.";

struct BlockSpec {
  std::string tag = TAG_V210;
  int tag_length_byte = -1;          // -1: the tag's own length
  std::string banner = LONG_BANNER;  // cut to the field's 76 characters
  std::uint8_t seed = 1;             // picks the opaque bytes (and the unused field room)
};

// A 3179-byte block: the tag and banner fields, every other byte a pattern from the seed.
Bytes make_block(const BlockSpec& shape);

// Bytes placed at a position of a file.
struct Placement {
  std::int64_t position;
  Bytes bytes;
};

// Filler: Quiet never holds the byte 0x21, so no block or false start appears by chance;
// Noisy is full of 0x21 'Z' pairs and stray tag heads, to exercise the scan.
enum class Filler { Quiet, Noisy };

// A program file of size bytes: filler from the seed with the placements laid over it (a
// placement running past size makes the file longer).
Bytes make_file(std::size_t size, const std::vector<Placement>& placements,
                Filler filler = Filler::Quiet, std::uint32_t seed = 7);

// 0x21 'Z' and then text that is no tag: passed over by the scan.
Bytes false_start();
// The distribution copy: size bytes with the release's block (TAG_V220, BANNER_V220) at
// position.
Bytes make_distribution(std::size_t size, std::int64_t position);

// What the fresh copy must hold after the transfer: the distribution copy with the old
// block over its block, the release's tag in the whole tag field and its banner (length
// byte and characters) over the front of the banner field.
Bytes expected_fresh_copy(const Bytes& distribution, std::int64_t distribution_block,
                          const Bytes& old_menu, std::int64_t old_block);

void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);

}  // namespace menu_fixture
