// The built program file: the record search from position 7441 must find exactly one
// block, the record with the shipped document, and its stored position must point just
// before it, so that the self-update finds it at the first place it tries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "viewer/record.h"
#include "viewer/shipped_document.h"

namespace {

using namespace viewer;

constexpr std::size_t search_start = 7441;
const std::string tag_bytes = "\x1EVellix \xAE\xAF V1.20 \xAE\xAF 11 Nov 1988";

std::vector<char> read_program_file() {
  const std::string data = file_bytes::read_all(VELLIX_BINARY);
  return std::vector<char>(data.begin(), data.end());
}

// Positions where the search would accept a block: the tag and a whole record behind it.
std::vector<std::size_t> acceptable_positions(const std::vector<char>& file) {
  std::vector<std::size_t> found;
  for (std::size_t p = search_start; p + RECORD_SIZE <= file.size(); ++p)
    if (std::memcmp(file.data() + p, tag_bytes.data(), tag_bytes.size()) == 0) found.push_back(p);
  return found;
}

TEST(ViewerProgramFile, HoldsTheRecordOnceWhereItsPositionSays) {
  const std::vector<char> file = read_program_file();
  ASSERT_GT(file.size(), RECORD_SIZE) << VELLIX_BINARY;
  const std::vector<std::size_t> found = acceptable_positions(file);
  ASSERT_EQ(found.size(), 1u);
  const std::size_t position = found[0];

  DocumentRecord stored;
  std::memcpy(&stored, file.data() + position, sizeof stored);
  for (int i = 0; i <= shipped_document::LAST_LINE; ++i)
    EXPECT_EQ(stored.lines[i].view(), shipped_document::LINES[i]) << "line " << i;
  for (int i = shipped_document::LAST_LINE + 1; i < RECORD_LINES; ++i)
    EXPECT_EQ(stored.lines[i].len, 0) << "line " << i;
  const int colors[7] = {13, 10, 7, 12, 27, 14, 15};
  const int mono[7] = {15, 15, 7, 15, 112, 15, 15};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(stored.colour_attributes[i], colors[i]) << "entry " << i + 1;
    EXPECT_EQ(stored.mono_attributes[i], mono[i]) << "entry " << i + 1;
  }
  EXPECT_EQ(stored.last_line, 138);
  EXPECT_EQ(static_cast<std::int64_t>(stored.position_before_record), static_cast<std::int64_t>(position) - 1);
}

// Not even the tag's text without its length byte stands anywhere else in the file.
TEST(ViewerProgramFile, TagTextStandsOnlyInTheRecord) {
  const std::vector<char> file = read_program_file();
  const std::string text = tag_bytes.substr(1);
  std::vector<std::size_t> found;
  for (std::size_t p = 0; p + text.size() <= file.size(); ++p)
    if (std::memcmp(file.data() + p, text.data(), text.size()) == 0) found.push_back(p);
  const std::vector<std::size_t> records = acceptable_positions(file);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(found, std::vector<std::size_t>{records[0] + 1});
}

// The tag and head bytes the search compares with are the record's own tag.
TEST(ViewerProgramFile, CompanionsMatchTheShippedTag) {
  const TagString key = shipped_key_tag();
  EXPECT_EQ(std::string(1, static_cast<char>(key.len)) + key.str(), tag_bytes);
  EXPECT_TRUE(key == vellix_document_record.key_tag);
  EXPECT_EQ(tag_head(key).bytes[0], 0x1E);
  EXPECT_EQ(tag_head(key).bytes[1], 'V');
}

}  // namespace
