// Code page 437 names and UTF-8 host names: what a DOS name finds and makes on the host in a
// UTF-8 locale and outside one, host names that are not UTF-8, and the program's own host
// path turned into a DOS name.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/seams.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/host_names.h"
#include "support/dos_temp_dir.h"

namespace {

using dos_test::write_file;

class HostNamesTest : public dos_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    write_file("MENUé.EXE", "menu");         // UTF-8
    write_file("nötes.txt", "notes");        // UTF-8, lower case
    write_file("caf\xE9.TXT", "latin-1");    // not UTF-8
    write_file("\xC3\xA9t\xE9", "mixed");    // UTF-8 and a stray byte
  }
  void TearDown() override {
    test_seams::set_host_names_utf8(std::nullopt);
    TempDirTest::TearDown();
  }
};

TEST_F(HostNamesTest, DosNamesFindAndMakeHostNames) {
  struct Case {
    bool utf8;
    std::string dos_name;
    std::string host_path;
  } const cases[] = {
      // é is 0x82 and ö 0x94 in code page 437.
      {true, "MENU\x82.EXE", "MENUé.EXE"},
      {true, "menu\x82.exe", "MENUé.EXE"},
      {true, "N\x94TES.TXT", "nötes.txt"},
      // A new name is made in UTF-8.
      {true, "MENU\x82.BAK", "MENUé.BAK"},
      {true, "SUB\\\x94L", "SUB/öL"},
      // Host names that are not UTF-8 are found byte for byte.
      {true, "CAF\xE9.TXT", "caf\xE9.TXT"},
      {true, "\xC3\xA9T\xE9", "\xC3\xA9t\xE9"},
      // UTF-8 with a letter that code page 437 lacks came from the host as it is.
      {true, "日記.TXT", "日記.TXT"},
      // Outside a UTF-8 locale bytes stay bytes.
      {false, "MENU\x82.EXE", "MENU\x82.EXE"},
      {false, "caf\xE9.txt", "caf\xE9.TXT"},
  };
  for (const Case& c : cases) {
    test_seams::set_host_names_utf8(c.utf8);
    const dos::HostName got = dos::map_dos_name(c.dos_name);
    EXPECT_EQ(got.error, 0) << c.dos_name;
    EXPECT_EQ(got.path, c.host_path) << c.dos_name << (c.utf8 ? " (UTF-8)" : " (C)");
  }
}

TEST_F(HostNamesTest, HostPathsAsDosNames) {
  struct Case {
    bool utf8;
    std::string host_path;
    std::string dos_name;
  } const cases[] = {
      {true, "/home/anna/bin/nötes", "/home/anna/bin/n\x94tes"},
      {true, "/opt/café/abcdefgé", "/opt/caf\x82/abcdefg\x82"},
      // A component that cannot be translated stays as it is; the others are translated.
      {true, "/日記/nötes", "/日記/n\x94tes"},
      {true, "/x/n\xF6tes", "/x/n\xF6tes"},
      // The screen's glyphs for control codes are no name bytes.
      {true, "/x/a☺b", "/x/a☺b"},
      {true, "/x/\xC3", "/x/\xC3"},
      {false, "/home/anna/bin/nötes", "/home/anna/bin/nötes"},
  };
  for (const Case& c : cases) {
    test_seams::set_host_names_utf8(c.utf8);
    EXPECT_EQ(dos::dos_name_of_host_path(c.host_path), c.dos_name) << c.host_path;
  }
}

// A host name kept as its bytes: cut at whole letters, shown with a "?" for each letter code
// page 437 lacks, and never found under its bytes read as code page 437 letters (µùÑ are
// the bytes of 日 in code page 437).
TEST_F(HostNamesTest, HostBytesNamesKeepTheirLetters) {
  struct Case {
    bool utf8;
    std::string component;
    std::string cut_to_8;
    std::string shown;
  } const cases[] = {
      {true, "日本語.TXT", "日本語.TXT", "???.TXT"},
      {true, "日本語日本語.TXT", "日本語日本語.T", "??????.TXT"},
      {true, "日本語日本語日本語", "日本語日本語日本", "?????????"},
      {true, "日本é", "日本é", "??\x82"},
      {true, "a☺b", "a☺b", "a?b"},
      // Letters of code page 437 are bytes.
      {true, "\x82\x82", "\x82\x82", "\x82\x82"},
      // Outside a UTF-8 locale every name is bytes.
      {false, "日本語", "日本\xE8\xAA", "日本語"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    test_seams::set_host_names_utf8(c.utf8);
    EXPECT_EQ(dos::cut_letters(c.component, 8), c.cut_to_8);
    EXPECT_EQ(dos::shown_name(c.component), c.shown);
  }

  test_seams::set_host_names_utf8(true);
  write_file("\xC2\xB5\xC3\xB9\xC3\x91.TXT", "the bytes of 日 as code page 437 letters");
  EXPECT_EQ(dos::map_dos_name("日.TXT").path, "日.TXT");
  EXPECT_EQ(dos::map_dos_name("sub/日本語").path, "sub/日本語");
}

}  // namespace
