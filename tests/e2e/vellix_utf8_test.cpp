// vellix --export --utf8 and --import --utf8: the document as UTF-8 text with each byte as
// the glyph the screen shows (held against the screen's glyph rows), LF line ends, the way
// back to the same bytes, the line ends and the 79-character cut of the import, and the
// refusal of text that code page 437 cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_paths.h"
#include "support/batch_run.h"
#include "support/cp437_glyph_rows.h"
#include "support/file_bytes.h"
#include "support/tmux_harness.h"

namespace {

using file_bytes::read_all;
using file_bytes::write_all;

struct Copy {
  tmux_harness::TempDir dir{"vellix-utf8"};
  std::string program = tmux_harness::copy_binary(program_paths::vellix(), dir.path(), "vellix");
  std::string file(const std::string& name) const { return dir.path() + "/" + name; }

  batch_run::Result run(const std::vector<std::string>& args, const std::string& input = {},
                        bool pipe = false) const {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return batch_run::run(argv, {.workdir = dir.path(),
                                 .env = {{"LC_ALL", "C"}},
                                 .pipe_input = pipe,
                                 .input = input});
  }
};

// The glyph of each byte in UTF-8, taken from the screen's rows (byte 0 shows as a blank).
std::vector<std::string> glyphs() {
  std::vector<std::string> out;
  for (const char* row : cp437_glyphs::GLYPH_ROWS) {
    const std::string text = row;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(text[at]);
      if (lead >= 0xF0) length = 4;
      else if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      out.push_back(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

// A code page 437 export (CR LF lines) as the UTF-8 export must write it.
std::string utf8_of_export(const std::string& cp437) {
  static const std::vector<std::string> glyph = glyphs();
  std::string out;
  for (std::size_t at = 0; at < cp437.size(); ++at) {
    if (cp437.compare(at, 2, "\r\n") == 0) {
      out += '\n';
      ++at;
      continue;
    }
    out += glyph[static_cast<unsigned char>(cp437[at])];
  }
  return out;
}

TEST(VellixUtf8, ExportWritesTheScreensGlyphsAndReadsBackToTheSameProgram) {
  ASSERT_EQ(glyphs().size(), 256u);
  Copy copy;
  const std::string program = read_all(copy.program);
  const batch_run::Result cp437 = copy.run({"--export", "-"});
  ASSERT_EQ(cp437.exit_code, 0);
  const batch_run::Result utf8 = copy.run({"--export", "--utf8", "-"});
  ASSERT_EQ(utf8.exit_code, 0);
  EXPECT_EQ(utf8.out, utf8_of_export(cp437.out));

  // The control range and the high half come back to their bytes.
  std::string text = "Title \x01\x03\x1B\x7F\r\n";
  for (int b = 0x80; b < 0x100; b += 16) {
    for (int k = 0; k < 16; ++k) text += static_cast<char>(b + k);
    text += "\r\n";
  }
  write_all(copy.file("doc.txt"), text);
  ASSERT_EQ(copy.run({"--import", "doc.txt"}).exit_code, 0);
  const std::string imported = read_all(copy.program);
  const batch_run::Result shown = copy.run({"--export", "--utf8", "doc.utf8"});
  ASSERT_EQ(shown.exit_code, 0);
  const std::string written = read_all(copy.file("doc.utf8"));
  EXPECT_TRUE(written.starts_with("Title ☺♥←⌂\nÇüéâäàåçêëèïîìÄÅ\n")) << written;
  EXPECT_EQ(written.find('\r'), std::string::npos);

  // --export --utf8 | --import --utf8 leaves the program file byte for byte as it was, on
  // a fresh copy and on the imported one.
  Copy fresh;
  EXPECT_EQ(fresh.run({"--import", "--utf8", "-"}, utf8.out, true).exit_code, 0);
  EXPECT_EQ(read_all(fresh.program), program);
  EXPECT_EQ(copy.run({"--import", "--utf8", "doc.utf8"}).exit_code, 0);
  EXPECT_EQ(read_all(copy.program), imported);
}

// Each line end reads as one, a line is cut at its 79th character (not byte), and the
// byte-order mark of an editor is no character.
TEST(VellixUtf8, ImportReadsEveryLineEndAndCutsWholeCharacters) {
  std::string long_line;
  for (int i = 0; i < 100; ++i) long_line += "é";
  Copy utf8;
  const std::string text = "\xEF\xBB\xBFT\xC3\xADtulo\r\ncr\rlf\n" + long_line + "\n║ end";
  ASSERT_EQ(utf8.run({"--import", "--utf8", "-"}, text, true).exit_code, 0);

  Copy cp437;
  const std::string same =
      "T\xA1tulo\r\ncr\r\nlf\r\n" + std::string(79, '\x82') + "\r\n\xBA end\r\n";
  ASSERT_EQ(cp437.run({"--import", "-"}, same, true).exit_code, 0);
  EXPECT_TRUE(read_all(utf8.program) == read_all(cp437.program));
}

TEST(VellixUtf8, TextThatCodePage437CannotHoldIsRefused) {
  struct Case {
    const char* what;
    std::string text;
    std::string err;
  } const cases[] = {
      {"a character code page 437 lacks", "title\nab日c\n",
       "vellix: -: line 2, column 3: '日' has no code page 437 byte\n"},
      {"bytes that are not UTF-8", "title\r\nok\r\n\xC3\xA9\xFF\r\n",
       "vellix: -: line 3, column 2: is not UTF-8\n"},
      // Bytes 13 and 26 would end the line and the text in the next plain export.
      {"the glyph of byte 13", "title\nab\xE2\x99\xAA\n",
       "vellix: -: line 2, column 3: '\xE2\x99\xAA' is byte 13, which ends a line in plain text\n"},
      {"the glyph of byte 26", "\xE2\x86\x92title\n",
       "vellix: -: line 1, column 1: '\xE2\x86\x92' is byte 26, which ends plain text\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Copy copy;
    const std::string program = read_all(copy.program);
    const batch_run::Result r = copy.run({"--import", "--utf8", "-"}, c.text, true);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_all(copy.program), program);
  }
  // The file's own name in the message, as the locale shows it.
  Copy copy;
  write_all(copy.file("n\xC3\xB6tes.txt"), "\xE2\x82\xAC");
  const batch_run::Result r = batch_run::run(
      {copy.program, "--import", "--utf8", "n\xC3\xB6tes.txt"},
      {.workdir = copy.dir.path(), .env = {{"LC_ALL", "C.UTF-8"}}});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "vellix: n\xC3\xB6tes.txt: line 1, column 1: '€' has no code page 437 byte\n");
}

// A document whose lines hold every byte a line may hold (all but 13 and 26, which end a
// line and the text; byte 10 among them, alone and beside others) goes through the plain
// export and import, from a file and from a pipe, and through the UTF-8 ones, and comes back
// to the same program file with the same number of lines. (The UTF-8 export writes byte 0
// as the blank the screen shows, so that form's document holds no byte 0.)
TEST(VellixUtf8, BothRoundTripsKeepEveryByteALineMayHold) {
  const auto document = [](bool with_nul) {
    std::string text = "Every byte\r\n\n\r\nA\n\nB\n\r\n";
    std::string line;
    for (int b = with_nul ? 0 : 1; b < 256; ++b) {
      if (b == 13 || b == 26) continue;
      line += static_cast<char>(b);
      if (line.size() == 16) text += std::exchange(line, {}) + "\r\n";
    }
    return text + line + "\r\n";
  };
  struct Case {
    const char* what;
    bool utf8;
    bool pipe;
  } const cases[] = {
      {"plain, a file", false, false},
      {"plain, a pipe", false, true},
      {"UTF-8, a file", true, false},
      {"UTF-8, a pipe", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Copy copy;
    const std::string text = document(!c.utf8);
    write_all(copy.file("doc.txt"), text);
    ASSERT_EQ(copy.run({"--import", "doc.txt"}).exit_code, 0);
    const std::string stored = read_all(copy.program);

    const std::vector<std::string> form =
        c.utf8 ? std::vector<std::string>{"--utf8"} : std::vector<std::string>{};
    std::vector<std::string> export_args = {"--export"};
    export_args.insert(export_args.end(), form.begin(), form.end());
    export_args.push_back("-");
    const batch_run::Result exported = copy.run(export_args);
    ASSERT_EQ(exported.exit_code, 0);
    if (!c.utf8) {
      // The lines read, then the empty lines that fill the page: 23 lines in all.
      std::string padded = text;
      for (std::size_t lines = std::count(text.begin(), text.end(), '\r'); lines < 24; ++lines)
        padded += "\r\n";
      EXPECT_EQ(exported.out, padded);
    }

    std::vector<std::string> import_args = {"--import"};
    import_args.insert(import_args.end(), form.begin(), form.end());
    if (c.pipe) {
      import_args.push_back("-");
      ASSERT_EQ(copy.run(import_args, exported.out, true).exit_code, 0);
    } else {
      write_all(copy.file("again.txt"), exported.out);
      import_args.push_back("again.txt");
      ASSERT_EQ(copy.run(import_args).exit_code, 0);
    }
    EXPECT_TRUE(read_all(copy.program) == stored);
  }
}

}  // namespace
