// The windowed record search against a plain position-by-position search: the same answer and
// the same block, each byte of the file read once, on fixed layouts and on random files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/tagged_block_reference.h"
#include "viewer/record_search.h"

namespace {

using namespace viewer;

using Bytes = std::vector<std::uint8_t>;

const std::string TAG_TEXT = "Tag for the search tests 12345";  // 30 characters

TagString test_tag() {
  TagString t{};
  t.assign(TAG_TEXT);
  return t;
}

const TagHead test_head = {{30, static_cast<std::uint8_t>('T')}};

// A file in memory that logs the reads made of it.
struct MemoryFile {
  Bytes data;
  std::vector<std::pair<std::int64_t, std::size_t>> read_log;  // position, count asked
  int reads = 0;

  common::ReadAt reader() {
    return [this](std::int64_t pos, std::uint8_t* buf, std::size_t count) -> std::size_t {
      ++reads;
      read_log.emplace_back(pos, count);
      if (pos < 0 || pos >= static_cast<std::int64_t>(data.size())) return 0;
      std::size_t n = std::min(count, data.size() - static_cast<std::size_t>(pos));
      std::memcpy(buf, data.data() + pos, n);
      return n;
    };
  }

  // Did the reads go front to back from first, each one where the last one ended, so that
  // no byte was read twice?
  bool read_once_from(std::int64_t first) const {
    std::int64_t at = first;
    for (const auto& [pos, count] : read_log) {
      if (pos != at) return false;
      at += static_cast<std::int64_t>(count);
    }
    return true;
  }
};

// Writes a whole record (tag and a recognisable body) at pos.
void put_record(Bytes& file, std::size_t pos, std::uint8_t fill) {
  if (file.size() < pos + RECORD_SIZE) file.resize(pos + RECORD_SIZE);
  file[pos] = 30;
  std::memcpy(&file[pos + 1], TAG_TEXT.data(), 30);
  std::fill(file.begin() + pos + 31, file.begin() + pos + RECORD_SIZE, fill);
}

// Writes the tag alone (its length byte and characters) at pos.
void put_tag(Bytes& file, std::size_t pos, const std::string& text = TAG_TEXT) {
  if (file.size() < pos + 31) file.resize(pos + 31);
  file[pos] = 30;
  std::memcpy(&file[pos + 1], text.data(), 30);
}

struct Outcome {
  std::optional<std::int64_t> found;
  bool read_once = true;
  Bytes block;
};

Outcome run_fast(const Bytes& data, std::int64_t start, std::size_t piece) {
  MemoryFile f{data};
  DocumentRecord block{};
  Outcome o;
  o.found = find_record(f.reader(), start, test_head, test_tag(), block, piece);
  o.read_once = f.read_once_from(start + 1);
  if (o.found) o.block.assign(reinterpret_cast<std::uint8_t*>(&block),
                              reinterpret_cast<std::uint8_t*>(&block) + RECORD_SIZE);
  return o;
}

Outcome run_reference(const Bytes& data, std::int64_t start) {
  MemoryFile f{data};
  DocumentRecord block{};
  Outcome o;
  const TagString key = test_tag();
  o.found = scan_reference::record_search(f.reader(), start, test_head.bytes,
                                          reinterpret_cast<const std::uint8_t*>(&key),
                                          reinterpret_cast<std::uint8_t*>(&block), RECORD_SIZE);
  if (o.found) o.block.assign(reinterpret_cast<std::uint8_t*>(&block),
                              reinterpret_cast<std::uint8_t*>(&block) + RECORD_SIZE);
  return o;
}

void expect_same(const Bytes& data, std::int64_t start, std::size_t piece,
                 const std::string& what) {
  Outcome fast = run_fast(data, start, piece);
  Outcome slow = run_reference(data, start);
  EXPECT_EQ(fast.found, slow.found) << what;
  EXPECT_TRUE(fast.read_once) << what;
  EXPECT_TRUE(fast.block == slow.block) << what;
}

struct LayoutCase {
  const char* name;
  Bytes file;
  std::int64_t start;
  std::optional<std::int64_t> expected;
};

std::vector<LayoutCase> layout_cases() {
  std::vector<LayoutCase> cases;
  const std::size_t rec = 9248;
  {
    Bytes f(rec, 0x55);
    put_record(f, rec, 1);
    f.resize(f.size() + 500, 0x66);
    cases.push_back({"record at the first position tried", f, rec - 1, rec});
    cases.push_back({"record found by scanning from 7441", f, 7440, rec});
    cases.push_back({"start one past the record", f, rec, std::nullopt});
  }
  {
    // A copy of the tag right after the record, with fewer than a record's bytes behind it:
    // a search that starts past the record meets only that copy and ends short.
    Bytes f(rec, 0x55);
    put_record(f, rec, 1);
    put_tag(f, rec + RECORD_SIZE);
    f.resize(f.size() + 1000, 0x66);
    cases.push_back({"tag copy after the record ends the search", f, rec + 5, std::nullopt});
    cases.push_back({"tag copy after the record, start before", f, 7440, rec});
  }
  {
    // Two matching bytes before the record whose block carries another tag: one record read
    // there, then the search goes on.
    Bytes f(rec, 0x55);
    put_tag(f, 8000, "Tag for the search tests 99999");
    put_record(f, rec, 2);
    cases.push_back({"false candidate before the record", f, 7440, rec});
  }
  {
    // A matching pair whose record runs past the end ends the search, even though no whole
    // record could follow anyway; a matching pair in the last two bytes likewise.
    Bytes f(20000, 0x55);
    f[19000] = test_head.bytes[0];
    f[19001] = test_head.bytes[1];
    cases.push_back({"candidate running past the end", f, 0, std::nullopt});
    Bytes g(100, 0x55);
    g[98] = test_head.bytes[0];
    g[99] = test_head.bytes[1];
    cases.push_back({"candidate in the last two bytes", g, 0, std::nullopt});
  }
  {
    Bytes f(RECORD_SIZE + 10, 0x55);
    put_record(f, 10, 3);
    cases.push_back({"record ending at the end of the file", f, 0, 10});
    Bytes g;
    put_record(g, 0, 3);
    cases.push_back({"the whole file is the record", g, -1, 0});
  }
  {
    // The pair split across the default piece boundary, and a record starting right at it.
    Bytes f(SEARCH_PIECE_BYTES * 3, 0x55);
    put_record(f, SEARCH_PIECE_BYTES, 4);
    cases.push_back({"pair split across pieces", f, 0, SEARCH_PIECE_BYTES});
    Bytes g(SEARCH_PIECE_BYTES * 3, 0x55);
    put_record(g, SEARCH_PIECE_BYTES + 1, 4);
    cases.push_back({"record starting a piece", g, 0, SEARCH_PIECE_BYTES + 1});
  }
  cases.push_back({"empty file", {}, 0, std::nullopt});
  cases.push_back({"one byte", Bytes{30}, -1, std::nullopt});
  cases.push_back({"start beyond the end", Bytes(5000, 0x55), 9247, std::nullopt});
  return cases;
}

TEST(RecordSearch, LayoutsAgreeWithThePlainSearch) {
  for (const LayoutCase& c : layout_cases()) {
    Outcome fast = run_fast(c.file, c.start, SEARCH_PIECE_BYTES);
    EXPECT_EQ(fast.found, c.expected) << c.name;
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096},
                              SEARCH_PIECE_BYTES})
      expect_same(c.file, c.start, piece, std::string(c.name) + ", piece " +
                                              std::to_string(piece));
  }
}

TEST(RecordSearch, FoundBlockIsTheFilesBytes) {
  Bytes f(9248, 0x55);
  put_record(f, 9248, 7);
  f[9248 + 31] = 12;  // something recognisable in the first line
  f.resize(f.size() + 64, 0x66);
  Outcome fast = run_fast(f, 7440, SEARCH_PIECE_BYTES);
  ASSERT_EQ(fast.found, 9248);
  EXPECT_TRUE(std::equal(fast.block.begin(), fast.block.end(), f.begin() + 9248));
}

// Each byte is read about once whatever the file holds: a file of nothing but the tag's
// length byte and first character, a candidate at every other position, takes no more reads
// than a file without any.
TEST(RecordSearch, ReadsEachByteAboutOnceWhateverTheFileHolds) {
  constexpr std::size_t size = 1 << 20;
  for (const std::uint8_t odd : {test_head.bytes[1], test_head.bytes[0]}) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = i % 2 == 0 ? test_head.bytes[0] : odd;
    MemoryFile f{data};
    DocumentRecord block{};
    EXPECT_EQ(find_record(f.reader(), 0, test_head, test_tag(), block), std::nullopt);
    EXPECT_LE(f.reads, static_cast<int>(size / SEARCH_PIECE_BYTES) + 2) << int{odd};
  }
}

TEST(RecordSearch, ReadsInPiecesNotPerPosition) {
  MemoryFile f{Bytes(1 << 20, 0x55)};
  DocumentRecord block{};
  EXPECT_EQ(find_record(f.reader(), 0, test_head, test_tag(), block), std::nullopt);
  EXPECT_LE(f.reads, static_cast<int>((1 << 20) / SEARCH_PIECE_BYTES) + 2);
}

// Random files over a few byte values with tags, half tags, records and tag copies strewn
// about, so that matching pairs, false candidates and short ends turn up often.
TEST(RecordSearch, RandomFilesAgreeWithThePlainSearch) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    std::size_t size = std::uniform_int_distribution<std::size_t>(0, 3 * RECORD_SIZE)(rng);
    Bytes f(size);
    const std::uint8_t alphabet[] = {30, 'T', 'a', 0x55, 0};
    for (auto& b : f) b = alphabet[std::uniform_int_distribution<int>(0, 4)(rng)];
    int strewn = std::uniform_int_distribution<int>(0, 4)(rng);
    for (int k = 0; k < strewn && size > 40; ++k) {
      std::size_t pos = std::uniform_int_distribution<std::size_t>(0, size - 32)(rng);
      switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
        case 0: put_tag(f, pos); break;
        case 1: put_tag(f, pos, "Tag for the search tests 1234X"); break;
        default:
          if (pos + RECORD_SIZE <= size) put_record(f, pos, static_cast<std::uint8_t>(k));
      }
    }
    std::int64_t start =
        std::uniform_int_distribution<std::int64_t>(-1, static_cast<std::int64_t>(size) + 2)(rng);
    std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 3000)(rng);
    expect_same(f, start, piece, "round " + std::to_string(round));
    expect_same(f, start, SEARCH_PIECE_BYTES, "round " + std::to_string(round) + " 64 KiB");
  }
}

}  // namespace

// The self-update's search from the stored position: a record that moved before it (a
// stripped program file) is found by the second search from 7441, one at or after it by
// the first; none at all, or one before 7441, leaves the file corrupted.
TEST(RecordSearch, StoredPositionPastAMovedRecord) {
  struct Case {
    const char* name;
    std::int32_t stored;
    std::size_t record_at;  // 0: no record in the file
    std::optional<std::int64_t> expected;
  };
  const std::size_t rec = 9248;
  const std::vector<Case> cases = {
      {"record before the stored position", 20000, rec, rec},
      {"record at the stored position", rec - 1, rec, rec},
      {"record after the stored position", 8000, rec, rec},
      {"no position stored", 0, rec, rec},
      {"stored position beyond the end", 900000, rec, rec},
      {"no record at all", 20000, 0, std::nullopt},
      {"no record, none stored", 0, 0, std::nullopt},
      {"record before 7441 only", 20000, 100, std::nullopt},
  };
  for (const Case& c : cases) {
    Bytes data(40000, 0x55);
    if (c.record_at != 0) put_record(data, c.record_at, 9);
    MemoryFile f{data};
    DocumentRecord block{};
    const auto found = find_stored_record(f.reader(), c.stored, test_head, test_tag(), block);
    EXPECT_EQ(found, c.expected) << c.name;
    if (found) {
      EXPECT_EQ(block.lines[0].len, 9) << c.name;
    }
  }
}
