// The rewrite of the document record in a program file: where the search starts, which bytes
// of the record come from memory and which stay as the file had them, and the ends with
// their messages and exit codes that leave the file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/testing/seams.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/break_flag.h"
#include "platform/pc/program.h"
#include "support/exchange_fixture.h"
#include "viewer/selfupdate.h"

namespace {

using namespace exchange_test;

constexpr std::size_t RECORD_AT = 9248;
const std::string CORRUPTED = "File corrupted: Re-load from distribution disk!";

// The whole screen as one string, rows joined, so that a line that wrapped reads whole.
std::string screen_text() {
  std::string all;
  for (int row = 1; row <= platform::SCREEN_ROWS; ++row) all += screen_row(row);
  return all;
}

class SelfUpdate : public ExchangeFixture {
 protected:
  // A program file: filler, a pair of bytes that looks like the tag's start before the
  // record, the record as the file holds it (every slot full of 'F' behind its length, its
  // own attribute tables), and a tail with a copy of the tag with less than a record behind.
  void SetUp() override {
    ExchangeFixture::SetUp();
    file_.assign(RECORD_AT, 0x00);
    file_[8000] = tag_head(shipped_key_tag()).bytes[0];
    file_[8001] = tag_head(shipped_key_tag()).bytes[1];
    DocumentRecord rec;
    std::memset(&rec, 'F', sizeof rec);
    rec.key_tag = shipped_key_tag();
    for (int i = 0; i < RECORD_LINES; ++i) rec.lines[i].len = 3;
    for (int i = 0; i < 7; ++i) {
      rec.colour_attributes[i] = static_cast<std::uint16_t>(0x100 + i);
      rec.mono_attributes[i] = static_cast<std::uint16_t>(0x200 + i);
    }
    rec.position_before_record = 1234;
    rec.last_line = 138;
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&rec);
    file_.insert(file_.end(), raw, raw + RECORD_SIZE);
    const TagString key = shipped_key_tag();
    file_.push_back(key.len);
    file_.insert(file_.end(), key.chars, key.chars + 30);
    file_.resize(file_.size() + 4000, 0x11);
    write_bytes(program(), file_);
    test_seams::set_own_path(program().string());

    // The document in memory: its own bytes behind each length, other attribute tables.
    std::memset(&document.lines, 'M', sizeof document.lines);
    numbered_document(23);
    document.lines[200].assign("after the document");
    for (int i = 0; i < 7; ++i) document.colour_attributes[i] = 0x0F;
  }

  void TearDown() override {
    test_seams::set_disk_space(-1);
    ExchangeFixture::TearDown();
  }

  std::filesystem::path program() const { return path("vellix"); }
  const DocumentRecord& stored() {
    after_ = read_bytes(program());
    return *reinterpret_cast<const DocumentRecord*>(after_.data() + RECORD_AT);
  }

  Bytes file_;
  Bytes after_;
};

// The search from the stored position and from 7441, and what the written record holds.
TEST_F(SelfUpdate, WritesTheDocumentIntoTheFoundRecord) {
  for (std::int32_t offset : {static_cast<std::int32_t>(RECORD_AT - 1), 0}) {
    write_bytes(program(), file_);
    test_seams::set_own_path(program().string());  // the file that runs: this one
    // The program file is never written in place: a hard link to it keeps the old bytes.
    std::filesystem::remove(path("link"));
    std::filesystem::create_hard_link(program(), path("link"));
    document.position_before_record = offset;
    ASSERT_EQ(run_store(), std::nullopt) << offset;
    EXPECT_TRUE(read_bytes(path("link")) == file_);
    const DocumentRecord& rec = stored();
    ASSERT_EQ(after_.size(), file_.size());
    EXPECT_TRUE(std::equal(file_.begin(), file_.begin() + RECORD_AT, after_.begin()));
    EXPECT_TRUE(std::equal(file_.begin() + RECORD_AT + RECORD_SIZE, file_.end(),
                           after_.begin() + RECORD_AT + RECORD_SIZE));
    EXPECT_EQ(static_cast<std::int32_t>(rec.position_before_record), static_cast<std::int32_t>(RECORD_AT - 1));
    EXPECT_EQ(static_cast<int>(rec.last_line), 23);
    EXPECT_TRUE(rec.key_tag == shipped_key_tag());
    // Lines: length and counted characters from memory, the slot's rest from the file; the
    // lines after the last line go in as they lie in memory.
    for (int i = 0; i < RECORD_LINES; ++i) {
      const LineString& line = rec.lines[i];
      ASSERT_TRUE(line == document.lines[i]) << i;
      for (int k = line.length(); k < LINE_MAX_CHARS; ++k)
        ASSERT_EQ(line.chars[k], 'F') << "line " << i << ", byte " << k;
    }
    EXPECT_EQ(rec.lines[200].str(), "after the document");
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(static_cast<int>(rec.colour_attributes[i]), 0x100 + i);
      EXPECT_EQ(static_cast<int>(rec.mono_attributes[i]), 0x200 + i);
    }
  }
}

// The status row while the update runs: the centred message, 22 blanks in front.
TEST_F(SelfUpdate, ShowsTheCentredStatusMessage) {
  document.position_before_record = static_cast<std::int32_t>(RECORD_AT - 1);
  ASSERT_EQ(run_store(), std::nullopt);
  EXPECT_EQ(screen_row(25).substr(0, 79),
            std::string(22, ' ') + "\xAF\xAF\xCD\xCD\xAF Updating Configuration \xAE\xCD\xCD\xAE\xAE" +
                std::string(23, ' '));
}

// A stored position past the record (the record moved towards the start of the file, as
// strip moves it) finds it all the same, by the second search from 7441, and stores where it
// is. Without a record from 7441 on, every start ends with the line on the console, exit
// code 7, the file as it was.
TEST_F(SelfUpdate, StoredPositionPastTheRecordOrNoRecord) {
  struct Case {
    const char* name;
    std::int32_t offset;
    bool record;  // whether the file holds the record
  };
  const std::int32_t end = static_cast<std::int32_t>(file_.size()) - 1;
  const Bytes with_record = file_;
  Bytes without_record = file_;
  without_record[RECORD_AT + 5] ^= 0x20;  // its key tag no longer the key
  for (const Case& c : {Case{"past the record, meeting the tag copy", RECORD_AT + 10, true},
                        Case{"at the end of the file", end, true},
                        Case{"beyond the end of the file", 1'000'000, true},
                        Case{"the largest position", 0x7FFF'FFFF, true},
                        Case{"none stored, no record", 0, false},
                        Case{"past the damaged record", RECORD_AT + 10, false},
                        Case{"beyond the end, no record", 1'000'000, false}}) {
    SCOPED_TRACE(c.name);
    start_console({});
    const Bytes& before = c.record ? with_record : without_record;
    write_bytes(program(), before);
    test_seams::set_own_path(program().string());  // the file that runs: this one
    document.position_before_record = c.offset;
    if (c.record) {
      EXPECT_EQ(run_store(), std::nullopt);
      EXPECT_EQ(static_cast<std::int32_t>(stored().position_before_record),
                static_cast<std::int32_t>(RECORD_AT) - 1);
      EXPECT_EQ(static_cast<int>(stored().last_line), 23);
    } else {
      EXPECT_EQ(run_store(), 7);
      EXPECT_NE(screen_text().find(CORRUPTED), std::string::npos);
      EXPECT_TRUE(read_bytes(program()) == before);
    }
  }
}

// The program file cannot be opened for writing: the run-time error stop with access
// denied, nothing written.
TEST_F(SelfUpdate, ReadOnlyProgramFileStopsWithAccessDenied) {
  make_read_only(program());
  document.position_before_record = static_cast<std::int32_t>(RECORD_AT - 1);
  EXPECT_EQ(run_store(), 5);
  EXPECT_TRUE(read_bytes(program()) == file_);
  EXPECT_NE(screen_text().find("Runtime error 005 at "), std::string::npos);
}

// Another program put another file under the program's name since the start (here one that
// holds a record where the program's does, as a hostile user's might), or took the name
// away: nothing is written, neither into that file nor in its place; the reason is on the
// status row, and the run ends as a failed update does, with 7.
TEST_F(SelfUpdate, ProgramFileReplacedSinceTheStartIsNotWritten) {
  const std::string replaced = "Program file replaced since the start: document not stored!";
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "renamed over");
    write_bytes(program(), file_);
    test_seams::set_own_path(program().string());
    ASSERT_TRUE(dos::own_program_file_replaced() == false);
    write_bytes(path("other"), file_);
    struct stat other {};
    ASSERT_EQ(::stat(path("other").c_str(), &other), 0);
    std::filesystem::rename(path("other"), program());
    if (removed) std::filesystem::remove(program());
    document.position_before_record = static_cast<std::int32_t>(RECORD_AT - 1);
    EXPECT_EQ(run_store(), 7);
    EXPECT_NE(screen_text().find(replaced), std::string::npos);
    if (!removed) {
      EXPECT_TRUE(read_bytes(program()) == file_);
      struct stat now {};
      ASSERT_EQ(::stat(program().c_str(), &now), 0);
      EXPECT_EQ(now.st_ino, other.st_ino) << "the other file is still the one there";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              removed ? 0 : 1);
  }
}

// Without a known program file the update opens nothing and ends with 7.
TEST_F(SelfUpdate, NoOwnPathEndsWithoutOpeningAnything) {
  test_seams::set_own_path("");
  EXPECT_EQ(run_store(), 7);
  EXPECT_TRUE(read_bytes(program()) == file_);
}

// A write that moves fewer bytes than the record (a full disk): the message waits for a
// key, then the run ends with 7.
TEST_F(SelfUpdate, ShortWriteShowsWriteErrorAndEndsWithSeven) {
  document.position_before_record = static_cast<std::int32_t>(RECORD_AT - 1);
  start_console({keys::ENTER});
  test_seams::set_disk_space(100);
  EXPECT_EQ(run_store(), 7);
  EXPECT_EQ(screen_row(25).substr(0, 52),
            "\xAF\xAF\xCD\xCD\xAF Write Error: Re-load from distribution disk! \xAE");
  EXPECT_EQ(presenter_->frames().size(), 1u);  // it waited for the key
}

// A break that comes while the file is written (SIGINT, SIGTERM, ...) lets the update
// finish and then ends the run with 255, never 0.
TEST_F(SelfUpdate, BreakDuringTheUpdateFinishesItAndEndsWith255) {
  document.position_before_record = static_cast<std::int32_t>(RECORD_AT - 1);
  platform::set_work_progress_hook(platform::raise_break);
  const std::optional<int> ended = run_store();
  platform::set_work_progress_hook(nullptr);
  test_seams::reset_break();
  EXPECT_EQ(ended, 255);
  EXPECT_EQ(static_cast<int>(stored().last_line), 23) << "the update is in place";
}

// A damaged length byte in memory copies at most a slot's characters: the next line's slot
// is not overrun.
TEST_F(SelfUpdate, DamagedLengthDoesNotOverrunTheNextSlot) {
  document.position_before_record = static_cast<std::int32_t>(RECORD_AT - 1);
  document.lines[5].len = 200;
  ASSERT_EQ(run_store(), std::nullopt);
  const DocumentRecord& rec = stored();
  EXPECT_EQ(rec.lines[5].len, 200);
  EXPECT_EQ(rec.lines[6].str(), "Line 6");
}

}  // namespace
