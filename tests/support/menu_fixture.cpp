// Menu program files made by code for the upgrade utility's tests.
#include "menu_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "support/file_bytes.h"

namespace menu_fixture {

namespace {

// A small fixed generator, so that every run builds the same files.
struct Lcg {
  std::uint32_t state;
  std::uint8_t next() {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat soon; the lowest one
    // merely alternates.
    return static_cast<std::uint8_t>(state >> 24);
  }
};

// Stores a length byte, then the characters cut to max_chars; the rest of the field keeps what it
// held. A length_byte of 0 or more replaces only the stored length, not the number of characters
// copied.
void put_short_string(Bytes& block, std::size_t offset, std::size_t max_chars,
                      const std::string& text, int length_byte) {
  const std::size_t n = std::min(text.size(), max_chars);
  block[offset] = static_cast<std::uint8_t>(length_byte < 0 ? static_cast<int>(n) : length_byte);
  std::memcpy(block.data() + offset + 1, text.data(), n);
}

}  // namespace

Bytes make_block(const BlockSpec& shape) {
  Bytes block(BLOCK_BYTES);
  // The added 1 keeps seed 0 from starting the generator at state 0.
  Lcg gen{0x9E3779B9u * (shape.seed + 1u)};
  for (auto& b : block) b = gen.next();
  // The fields go in after the pattern, which so survives in their unused room. LONG_BANNER has 78
  // characters: its length byte becomes 76 and the last two are dropped.
  put_short_string(block, TAG_OFFSET, TAG_FIELD_BYTES - 1, shape.tag, shape.tag_length_byte);
  put_short_string(block, BANNER_OFFSET, BANNER_FIELD_BYTES - 1, shape.banner, -1);
  return block;
}

Bytes make_file(std::size_t size, const std::vector<Placement>& placements, Filler filler,
                std::uint32_t seed) {
  Bytes file(size);
  Lcg gen{seed};
  static const std::uint8_t noisy[] = {0x21, 'Z', 0x21, 'e', 'n', 0x00, 0x21};
  for (auto& b : file) {
    const std::uint8_t r = gen.next();
    if (filler == Filler::Noisy) {
      b = noisy[r % sizeof noisy];
    } else {
      b = r == 0x21 ? 0x20 : r;
    }
  }
  for (const Placement& p : placements) {
    const std::size_t end = static_cast<std::size_t>(p.position) + p.bytes.size();
    // Growth fills with zeros: 10 bytes at 120 in a file of 100 make it 130 long, zero from 100 to
    // 119. Where placements overlap, the later one wins.
    if (end > file.size()) file.resize(end);
    std::copy(p.bytes.begin(), p.bytes.end(), file.begin() + p.position);
  }
  return file;
}

Bytes false_start() {
  const std::string text = "!Zebra crossing";
  return Bytes(text.begin(), text.end());
}

Bytes make_distribution(std::size_t size, std::int64_t position) {
  // A seed other than BlockSpec's default of 1 gives this block different opaque bytes, so a test
  // can tell them from an old menu's.
  BlockSpec release{.tag = TAG_V220, .banner = BANNER_V220, .seed = 200};
  return make_file(size, {{position, make_block(release)}}, Filler::Quiet, 99);
}

Bytes expected_fresh_copy(const Bytes& distribution, std::int64_t distribution_block,
                          const Bytes& old_menu, std::int64_t old_block) {
  Bytes expected = distribution;
  // Both blocks must lie wholly inside their files, as nothing here checks it. The copy comes
  // first because it also brings the old tag and banner, which the release's then overwrite.
  std::copy_n(old_menu.begin() + old_block, BLOCK_BYTES, expected.begin() + distribution_block);
  std::uint8_t* block = expected.data() + distribution_block;
  block[TAG_OFFSET] = static_cast<std::uint8_t>(TAG_V220.size());
  std::memcpy(block + TAG_OFFSET + 1, TAG_V220.data(), TAG_V220.size());
  block[BANNER_OFFSET] = static_cast<std::uint8_t>(BANNER_V220.size());
  std::memcpy(block + BANNER_OFFSET + 1, BANNER_V220.data(), BANNER_V220.size());
  return expected;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

Bytes read_file(const std::string& path) {
  // Opening the file first tells a missing file from an empty one; read_all returns an empty
  // string for both.
  if (!std::ifstream(path, std::ios::binary)) throw std::runtime_error("cannot read " + path);
  const std::string data = file_bytes::read_all(path);
  return Bytes(data.begin(), data.end());
}

}  // namespace menu_fixture
