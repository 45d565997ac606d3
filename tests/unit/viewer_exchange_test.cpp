// The export of the document to its text file and the import back: the file's form, the one
// generation of backup, the line rules of the import, its filling to whole pages, the
// messages and the key each outcome leaves for the command bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/seams.h"
#include "platform/dos/dos_files.h"
#include "support/exchange_fixture.h"
#include "viewer/exchange.h"

namespace {

using namespace exchange_test;

const std::string MARK = " \xAF\xAF\xCD\xCD\xAF ";

// The status row's text, without the blanks that pad it.
std::string status_text() {
  std::string row = screen_row(25).substr(0, 79);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

class Export : public ExchangeFixture {};
class Import : public ExchangeFixture {};

// The text an export of lines 0 to last of the numbered document holds.
std::string numbered_export(int last) {
  std::string text = "Title\r\n";
  for (int i = 1; i <= last; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(Export, WritesLinesZeroToMaxentWithCrLfAndNothingElse) {
  numbered_document(46);
  // Bytes after a line's length are not part of it.
  document.lines[3].assign("abc");
  std::memcpy(document.lines[3].chars + 3, "STALE", 5);
  document.lines[4].len = 0;
  EXPECT_EQ(run_export(), std::nullopt);

  std::string expected = "Title\r\nLine 1\r\nLine 2\r\nabc\r\n\r\n";
  for (int i = 5; i <= 46; ++i) expected += "Line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(read_text(path("vellix.TXT")), expected);
  EXPECT_EQ(answered_key_, std::nullopt);
  EXPECT_EQ(status_text(), MARK + "Dumping Text To: vellix.TXT");
  EXPECT_FALSE(std::filesystem::exists(path("vellix.BAK")));
}

// One generation of backup: the previous export becomes the backup, an older backup goes.
TEST_F(Export, KeepsThePreviousExportAsTheBackup) {
  struct Case {
    const char* name;
    bool export_exists;
    bool backup_exists;
  };
  for (const Case& c : {Case{"neither", false, false}, Case{"backup only", false, true},
                        Case{"export only", true, false}, Case{"both", true, true}}) {
    std::filesystem::remove(path("vellix.TXT"));
    std::filesystem::remove(path("vellix.BAK"));
    if (c.export_exists) write_bytes(path("vellix.TXT"), std::string("previous export\r\n"));
    if (c.backup_exists) write_bytes(path("vellix.BAK"), std::string("older backup\r\n"));
    numbered_document(23);
    EXPECT_EQ(run_export(), std::nullopt) << c.name;
    EXPECT_EQ(read_text(path("vellix.TXT")), numbered_export(23)) << c.name;
    if (c.export_exists) {
      EXPECT_EQ(read_text(path("vellix.BAK")), "previous export\r\n") << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(path("vellix.BAK"))) << c.name;
    }
  }
}

// A read-only export file is no backup candidate and cannot be created over: the message,
// nothing written, and the dismissing key is left for the command bar.
TEST_F(Export, ReadOnlyExportFileShowsTheErrorAndLeavesTheKey) {
  write_bytes(path("vellix.TXT"), std::string("kept\r\n"));
  make_read_only(path("vellix.TXT"));
  start_console({0, keys::F9});
  numbered_document(23);
  EXPECT_EQ(run_export(), std::nullopt);
  EXPECT_EQ(answered_key_, keys::F9);
  EXPECT_EQ(read_text(path("vellix.TXT")), "kept\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("vellix.BAK")));
  EXPECT_EQ(status_text(), MARK + "Error: Unable to open: vellix.TXT");
}

// A read-only backup is not one the export may erase, so the export file cannot take its
// name: the program stops with access denied, and both files stay as they were.
TEST_F(Export, ReadOnlyBackupStopsTheProgram) {
  write_bytes(path("vellix.TXT"), std::string("export\r\n"));
  write_bytes(path("vellix.BAK"), std::string("backup\r\n"));
  make_read_only(path("vellix.BAK"));
  numbered_document(23);
  EXPECT_EQ(run_export(), 5);
  EXPECT_EQ(read_text(path("vellix.TXT")), "export\r\n");
  EXPECT_EQ(read_text(path("vellix.BAK")), "backup\r\n");
}

// A disk that fills during the export stops the program; the previous export is safe in
// the backup.
TEST_F(Export, FullDiskStopsTheExport) {
  write_bytes(path("vellix.TXT"), std::string("previous export\r\n"));
  numbered_document(138);
  test_seams::set_disk_space(100);
  std::optional<int> code = run_export();
  test_seams::set_disk_space(-1);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(read_text(path("vellix.BAK")), "previous export\r\n");
}

// Another user who takes the export's name in the gap after the backup's rename (a file, or
// a link to a file of the victim's) gets nothing: the export says it cannot open the file,
// and neither that file nor the backup is written. Without the backup rule (--export FILE)
// the file there may be replaced, but a link put there in the gap is never followed.
TEST_F(Export, NameTakenInTheGapIsNeverWritten) {
  struct Case {
    const char* what;
    ExchangeTarget target;
    bool as_link;
  };
  for (const Case& c : {Case{"a file, after the backup", ExchangeTarget::NamedWithBackup, false},
                        Case{"a link, after the backup", ExchangeTarget::NamedWithBackup, true},
                        Case{"a link, --export FILE", ExchangeTarget::Named, true}}) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"vellix.TXT", "vellix.BAK", "victim"})
      std::filesystem::remove(path(name));
    write_bytes(path("vellix.TXT"), std::string("previous export\r\n"));
    write_bytes(path("victim"), std::string("the victim's file\r\n"));
    const std::string taken = path("vellix.TXT").string();
    test_seams::set_before_create([&](const std::string& host_path) {
      if (host_path != taken && host_path != "vellix.TXT") return;
      std::filesystem::remove(taken);
      if (c.as_link) {
        std::filesystem::create_symlink(path("victim"), taken);
      } else {
        write_bytes(taken, std::string("the other user's\r\n"));
      }
    });
    state_.export_file.target = c.target;
    start_console({0, keys::F9});
    numbered_document(23);
    const std::optional<int> code = run_export();
    test_seams::set_before_create({});
    EXPECT_EQ(code, std::nullopt);
    EXPECT_EQ(status_text(), MARK + "Error: Unable to open: vellix.TXT");
    EXPECT_EQ(read_text(path("victim")), "the victim's file\r\n");
    if (!c.as_link) {
      EXPECT_EQ(read_text(path("vellix.TXT")), "the other user's\r\n");
    }
    if (c.target == ExchangeTarget::NamedWithBackup) {
      EXPECT_EQ(read_text(path("vellix.BAK")), "previous export\r\n");
    }
  }
}

// The line rules of the import: the file, the lines it gives and the last line that
// follows.
TEST_F(Import, LineRules) {
  const std::string long_line(200, 'x');
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> lines;  // lines 0 on, as read
    int maxent;
  };
  const std::vector<Case> cases = {
      {"empty file", "", {}, 23},
      {"last line without a line end", "T\r\nA\r\nB", {"T", "A", "B"}, 23},
      {"a final line end adds no line", "T\r\nA\r\n", {"T", "A"}, 23},
      {"two line ends at the end give an empty line", "T\r\nA\r\n\r\n", {"T", "A", ""}, 23},
      {"a lone CR ends a line", "T\rA\rB", {"T", "A", "B"}, 23},
      {"a lone LF beside CRs is a character", "T\r\nA\nB\r\nC", {"T", "A\nB", "C"}, 23},
      {"LF line ends in a file without CR", "T\nA\n\nB\n", {"T", "A", "", "B"}, 23},
      {"Ctrl-Z ends the text", "T\r\nA\x1A" "B\r\nC\r\n", {"T", "A"}, 23},
      {"Ctrl-Z at a line start", "T\r\n\x1A\r\nC\r\n", {"T"}, 23},
      {"a long line is cut to 79", "T\r\n" + long_line + "\r\nnext\r\n",
       {"T", long_line.substr(0, 79), "next"}, 23},
      {"79 characters fit", "T\r\n" + std::string(79, 'y') + "\r\n", {"T", std::string(79, 'y')},
       23},
  };
  for (const Case& c : cases) {
    numbered_document(138);
    write_bytes(path("vellix.TXT"), c.file);
    EXPECT_EQ(run_import(), std::nullopt) << c.name;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(document.lines[i].str(), c.lines[i]) << c.name << ", line " << i;
    for (int i = static_cast<int>(c.lines.size()); i <= c.maxent; ++i)
      EXPECT_EQ(document.lines[i].length(), 0) << c.name << ", line " << i;
    EXPECT_EQ(document.last_line, c.maxent) << c.name;
    EXPECT_EQ(answered_key_, std::nullopt) << c.name;
    EXPECT_TRUE(state_.imported) << c.name;
  }
}

// The document fills whole pages of 23 lines: the counts of lines that decide the last
// line, the empty lines up to it, and lines after it kept as they were. 260 lines fill the
// last page to its last slot, 276.
TEST_F(Import, FillsToWholePages) {
  struct Case {
    int lines_in_file;  // lines 0 to lines_in_file - 1
    int maxent;
    bool warning;
  };
  for (const Case& c : {Case{1, 23, false}, Case{24, 23, false}, Case{25, 46, false},
                        Case{30, 46, false}, Case{47, 46, false}, Case{48, 69, false},
                        Case{260, 276, false},
                        Case{277, 276, false}, Case{278, 276, true}, Case{400, 276, true}}) {
    numbered_document(138);
    if (c.maxent < 276) document.lines[c.maxent + 1].assign("after the document");
    std::string text;
    for (int i = 0; i < c.lines_in_file; ++i) text += "In " + std::to_string(i) + "\r\n";
    write_bytes(path("vellix.TXT"), text);
    start_console({keys::ESC});
    EXPECT_EQ(run_import(), std::nullopt) << c.lines_in_file;
    EXPECT_EQ(document.last_line, c.maxent) << c.lines_in_file;
    int read = std::min(c.lines_in_file, RECORD_LINES);
    for (int i = 0; i < read; ++i) EXPECT_EQ(document.lines[i].str(), "In " + std::to_string(i));
    for (int i = read; i <= c.maxent; ++i) EXPECT_EQ(document.lines[i].length(), 0) << i;
    if (c.maxent < 276) {
      EXPECT_EQ(document.lines[c.maxent + 1].str(), "after the document");
    }
    // The warning waits for a key and leaves it; without it the F9 stays.
    EXPECT_EQ(answered_key_, c.warning ? std::optional<std::uint8_t>(keys::ESC) : std::nullopt)
        << c.lines_in_file;
    if (c.warning) {
      EXPECT_EQ(status_text(), MARK + "Warning: Text may be lost!  Press \"ENTER\".");
    }
  }
}

// A missing file: the message, the document as it was, and Enter left for the command bar
// whatever key dismissed it; an earlier import's mark stays.
TEST_F(Import, MissingFileLeavesEnterAndTheDocument) {
  for (bool updated_before : {false, true}) {
    numbered_document(138);
    state_.imported = updated_before;
    start_console({keys::ESC});
    EXPECT_EQ(run_import(), std::nullopt);
    EXPECT_EQ(answered_key_, keys::ENTER);
    EXPECT_EQ(state_.imported, updated_before);
    EXPECT_EQ(document.last_line, 138);
    EXPECT_EQ(document.lines[1].str(), "Line 1");
    EXPECT_EQ(status_text(), MARK + "File Not Found: vellix.TXT, Press \"ENTER\".");
  }
}

// An export read back unedited gives the same document.
TEST_F(Import, ExportedDocumentComesBackUnchanged) {
  numbered_document(69);
  document.lines[7].assign(std::string("\xAF\xAE tab\there \x01\x7F", 13));
  document.lines[8].len = 0;
  DocumentRecord before;
  std::memcpy(&before, &document, sizeof before);
  ASSERT_EQ(run_export(), std::nullopt);
  numbered_document(23);
  ASSERT_EQ(run_import(), std::nullopt);
  EXPECT_EQ(document.last_line, 69);
  for (int i = 0; i <= 69; ++i) EXPECT_TRUE(document.lines[i] == before.lines[i]) << i;
  EXPECT_TRUE(state_.imported);
}

}  // namespace
