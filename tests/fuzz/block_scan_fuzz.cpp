// Fuzz target: the windowed tagged block scans, the menu's configuration scan and the
// viewer's record search, against the plain position-by-position scan. The input is decoded
// into a file in memory: a filler, then whole blocks, bare tags, tags with one byte off,
// tags cut by the end of the file and lone quick pairs, planted at chosen places, often on
// top of each other; then a start (for the record search) and a piece size. Both scans must
// end at the same position with the same bytes and take the same block, and the windowed
// one must read the file front to back, each byte once.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "support/tagged_block_reference.h"
#include "upgrade/config_block.h"
#include "upgrade/config_scan.h"
#include "viewer/record.h"
#include "viewer/record_search.h"

namespace {

using namespace viewer;

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "block scan fuzz: %s\n", what);
  std::abort();
}

// A file in memory read as the DOS file is (nothing before position 0 or past the end),
// logging where each read began and how many bytes it asked for.
struct MemoryFile {
  const Bytes& bytes;
  std::vector<std::pair<std::int64_t, std::size_t>> reads;

  common::ReadAt reader() {
    return [this](std::int64_t pos, std::uint8_t* buf, std::size_t count) -> std::size_t {
      reads.emplace_back(pos, count);
      if (pos < 0 || pos >= static_cast<std::int64_t>(bytes.size())) return 0;
      const std::size_t n = std::min(count, bytes.size() - static_cast<std::size_t>(pos));
      std::memcpy(buf, bytes.data() + pos, n);
      return n;
    };
  }

  // Did the reads go front to back from first, each one where the last one ended, so that
  // no byte was read twice?
  bool read_once_from(std::int64_t first) const {
    std::int64_t at = first;
    for (const auto& [pos, count] : reads) {
      if (pos != at) return false;
      at += static_cast<std::int64_t>(count);
    }
    return true;
  }
};

// What the scanned file is made of, around one kind of block.
struct Shape {
  std::size_t block_size;
  Bytes tag;             // the whole tag of an acceptable block, length byte first
  std::size_t tag_head;  // how many of its bytes the acceptance looks at
  std::int64_t first;    // the first position examined
};

enum class Plant : std::uint8_t { WholeBlock, BareTag, OneByteOff, CutByEnd, QuickPair, Other };

void put(Bytes& file, std::int64_t at, const Bytes& what) {
  for (std::size_t i = 0; i < what.size(); ++i) {
    const std::int64_t pos = at + static_cast<std::int64_t>(i);
    if (pos >= 0 && pos < static_cast<std::int64_t>(file.size()))
      file[static_cast<std::size_t>(pos)] = what[i];
  }
}

// The file: a filler made from a seed, then the plants.
Bytes make_file(FuzzedDataProvider& in, const Shape& shape) {
  const std::size_t size = in.ConsumeIntegralInRange<std::size_t>(
      0, static_cast<std::size_t>(shape.first) + 3 * shape.block_size + 64);
  Bytes file(size);
  std::minstd_rand filler_rng(in.ConsumeIntegral<std::uint32_t>());
  const std::uint8_t alphabet[] = {shape.tag[0], shape.tag[1], shape.tag[2], 0, 0x55};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: std::fill(file.begin(), file.end(), std::uint8_t{0x55}); break;
    case 1: std::fill(file.begin(), file.end(), shape.tag[0]); break;
    case 2:  // quick bytes everywhere: a candidate at almost every position
      for (auto& b : file) b = alphabet[filler_rng() % 2];
      break;
    default:
      for (auto& b : file) b = alphabet[filler_rng() % std::size(alphabet)];
  }

  const int plants = in.ConsumeIntegralInRange<int>(0, 8);
  std::int64_t last = shape.first;
  const std::int64_t file_end = static_cast<std::int64_t>(size);
  for (int k = 0; k < plants && in.remaining_bytes() > 0; ++k) {
    const auto kind = static_cast<Plant>(in.ConsumeIntegralInRange<int>(0, 5));
    std::int64_t at = 0;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: at = shape.first + in.ConsumeIntegralInRange<std::int64_t>(-3, 40); break;
      case 1: at = last + in.ConsumeIntegralInRange<std::int64_t>(-40, 40); break;  // overlapping
      case 2:
        at = file_end - static_cast<std::int64_t>(shape.block_size) +
             in.ConsumeIntegralInRange<std::int64_t>(-3, 3);
        break;
      default:
        at = in.ConsumeIntegralInRange<std::int64_t>(std::min(shape.first - 3, file_end), file_end);
    }
    Bytes what = shape.tag;
    switch (kind) {
      case Plant::WholeBlock:
        what.resize(shape.block_size);
        for (std::size_t i = shape.tag.size(); i < what.size(); ++i)
          what[i] = static_cast<std::uint8_t>(filler_rng());
        break;
      case Plant::BareTag: break;
      case Plant::OneByteOff: {
        const std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, shape.tag_head - 1);
        const int delta = in.ConsumeBool() ? 1 : -1;
        what[i] = static_cast<std::uint8_t>(what[i] + delta);
        break;
      }
      case Plant::CutByEnd:
        at = file_end - in.ConsumeIntegralInRange<std::int64_t>(
                            1, static_cast<std::int64_t>(shape.tag.size()) - 1);
        break;
      case Plant::QuickPair: what.resize(2); break;
      case Plant::Other: {
        // Another release's tag: the head kept, what follows it changed.
        for (std::size_t i = shape.tag_head; i < what.size(); ++i)
          what[i] = static_cast<std::uint8_t>('0' + filler_rng() % 10);
        break;
      }
    }
    put(file, at, what);
    last = at;
  }
  return file;
}

// A piece size of the scan: tiny, around the block size, or the programs' own.
std::size_t piece_size(FuzzedDataProvider& in, std::size_t block_size, std::size_t usual) {
  std::size_t piece = 1;
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: piece = in.ConsumeIntegralInRange<std::size_t>(1, 4); break;
    case 1: piece = block_size + in.ConsumeIntegralInRange<std::size_t>(0, 2); break;
    case 2: piece = in.ConsumeIntegralInRange<std::size_t>(1, 8192); break;
    case 3: piece = in.ConsumeIntegralInRange<std::size_t>(1, 3 * block_size); break;
    default: piece = usual;
  }
  return piece;
}

void check_config_scan(FuzzedDataProvider& in) {
  Bytes tag = {33};
  tag.insert(tag.end(), upgrade::RELEASE_TAG.begin(), upgrade::RELEASE_TAG.end());
  const Shape shape{upgrade::CONFIG_BLOCK_BYTES, tag, 15, upgrade::FIRST_SCAN_POSITION};
  const Bytes file = make_file(in, shape);
  const std::size_t piece = piece_size(in, shape.block_size, upgrade::SCAN_PIECE_BYTES);

  MemoryFile plain{file, {}};
  Bytes want_block(shape.block_size);
  const common::TaggedBlockScan want =
      scan_reference::config_scan(plain.reader(), want_block.data());

  MemoryFile fast{file, {}};
  Bytes got_block(shape.block_size);
  const common::TaggedBlockScan got =
      upgrade::scan_for_block(fast.reader(), got_block.data(), piece);

  if (got.position != want.position) fail("configuration scan: another end position");
  if (got.block_bytes != want.block_bytes) fail("configuration scan: another byte count");
  const auto got_end = got_block.begin() + static_cast<std::ptrdiff_t>(got.block_bytes);
  if (!std::equal(got_block.begin(), got_end, want_block.begin()))
    fail("configuration scan: other bytes in the block");
  if (!fast.read_once_from(shape.first)) fail("configuration scan: a byte read twice");
}

void check_record_search(FuzzedDataProvider& in) {
  const TagString key = shipped_key_tag();
  Bytes tag(sizeof(TagString));
  std::memcpy(tag.data(), &key, sizeof(TagString));
  const std::int64_t size_hint = in.ConsumeIntegralInRange<std::int64_t>(0, 3 * RECORD_SIZE);
  std::int32_t start = 0;
  if (in.ConsumeBool()) {
    start = in.ConsumeIntegral<std::int32_t>();
  } else {
    start = static_cast<std::int32_t>(
        in.ConsumeIntegralInRange<std::int64_t>(-3, size_hint + 3));
  }
  const Shape shape{RECORD_SIZE, tag, tag.size(), static_cast<std::int64_t>(start) + 1};
  // Files begin at position 0 whatever the start; the plants gather around it.
  const Bytes file = make_file(in, Shape{shape.block_size, shape.tag, shape.tag_head,
                                         std::clamp<std::int64_t>(shape.first, 0, size_hint)});
  const std::size_t piece = piece_size(in, shape.block_size, SEARCH_PIECE_BYTES);

  MemoryFile plain{file, {}};
  DocumentRecord want_block{};
  const std::optional<std::int64_t> want = scan_reference::record_search(
      plain.reader(), start, tag_head(key).bytes, tag.data(), reinterpret_cast<std::uint8_t*>(&want_block),
      RECORD_SIZE);

  MemoryFile fast{file, {}};
  DocumentRecord got_block{};
  const std::optional<std::int64_t> got =
      find_record(fast.reader(), start, tag_head(key), key, got_block, piece);

  if (got != want) fail("record search: another answer");
  if (got && std::memcmp(&got_block, &want_block, RECORD_SIZE) != 0)
    fail("record search: another record taken");
  if (!fast.read_once_from(shape.first)) fail("record search: a byte read twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) {
    check_config_scan(in);
  } else {
    check_record_search(in);
  }
  return 0;
}
