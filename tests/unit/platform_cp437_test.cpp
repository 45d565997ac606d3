// Text read back into code page 437: names given in the locale's encoding (UTF-8 and the C
// locale), where a letter code page 437 lacks is reported and a byte that does not decode is
// kept; UTF-8 text through the screen's glyphs and back, the control range included.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "platform/pc/cp437.h"

namespace {

using platform::ControlGlyphs;
using platform::TextEncoding;

// Sets LC_CTYPE for one test and puts the previous one back.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

TEST(Cp437Text, NamesInTheLocalesEncoding) {
  struct Case {
    const char* locale;
    std::string name;
    std::string bytes;                       // what is read, up to a lacking letter
    std::optional<std::size_t> lacking_column;  // the first letter code page 437 lacks
    std::optional<std::size_t> undecoded_column;
  } const cases[] = {
      {"C.UTF-8", "é", "\x82", {}, {}},
      {"C.UTF-8", "ö.txt", "\x94.txt", {}, {}},
      {"C.UTF-8", "éé", "\x82\x82", {}, {}},
      {"C.UTF-8", "MENU日本", "MENU", 5, {}},
      {"C.UTF-8", "日本語", "", 1, {}},
      {"C.UTF-8", "MEN\xff", "MEN\xff", {}, 4},
      // A glyph of a control code is no letter of a name: the byte would be the control.
      {"C.UTF-8", "a\u263A", "a", 2, {}},
      {"C.UTF-8", "tab\there", "tab\there", {}, {}},
      // The C locale decodes ASCII only: every other byte is kept as it is.
      {"C", "é", "\xC3\xA9", {}, 1},
      {"C", "ö.txt", "\xC3\xB6.txt", {}, 1},
      {"C", "éé", "\xC3\xA9\xC3\xA9", {}, 1},
      {"C", "日本", "日本", {}, 1},
      {"C", "日本語", "日本語", {}, 1},
      {"C", "MEN\xff", "MEN\xff", {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.name);
    const LocaleScope locale(c.locale);
    ASSERT_TRUE(locale.ok());
    const platform::Cp437Text got =
        platform::cp437_of_text(c.name, TextEncoding::Locale, ControlGlyphs::AreLacking);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.lacking_offset.has_value(), c.lacking_column.has_value());
    if (c.lacking_column) {
      EXPECT_EQ(got.lacking_column, *c.lacking_column);
    }
    EXPECT_EQ(got.undecoded_offset.has_value(), c.undecoded_column.has_value());
    if (c.undecoded_column) {
      EXPECT_EQ(got.undecoded_column, *c.undecoded_column);
    }
  }
}

// Every byte but 0 (which shows as a blank) comes back from its glyph, whatever the locale.
TEST(Cp437Text, Utf8TextOfEveryByteReadsBack) {
  const LocaleScope locale("C");
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = platform::cp437_to_text(all, true, platform::AsciiKept::Printable);
  const platform::Cp437Text got =
      platform::cp437_of_text(text, TextEncoding::Utf8, ControlGlyphs::AreBytes);
  EXPECT_EQ(got.bytes, all);
  EXPECT_FALSE(got.lacking_offset);
  EXPECT_FALSE(got.undecoded_offset);

  const std::string glyphs = platform::cp437_to_text(std::string("\x01\x03\x1B\x7F\xFF\0", 6),
                                                     true, platform::AsciiKept::Printable);
  EXPECT_EQ(glyphs, "☺♥←⌂\u00A0 ");
}

TEST(Cp437Text, Utf8TextCutsWholeCharactersAndReportsColumns) {
  std::string long_line;
  for (int i = 0; i < 100; ++i) long_line += "é";
  platform::Cp437Text got = platform::cp437_of_text(long_line + "日", TextEncoding::Utf8,
                                                    ControlGlyphs::AreBytes, 79);
  EXPECT_EQ(got.bytes, std::string(79, '\x82'));
  EXPECT_FALSE(got.lacking_offset);  // past the cut, never looked at

  got = platform::cp437_of_text("ab日c", TextEncoding::Utf8, ControlGlyphs::AreBytes, 79);
  EXPECT_EQ(got.lacking_column, 3u);
  EXPECT_EQ(got.lacking_offset, 2u);
  EXPECT_EQ(got.lacking_char, "日");

  // Overlong forms, surrogates and cut sequences are not UTF-8.
  for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "x\xE2\x94", "\xF4\x90\x80\x80"}) {
    got = platform::cp437_of_text(bad, TextEncoding::Utf8, ControlGlyphs::AreBytes);
    EXPECT_TRUE(got.undecoded_offset) << bad;
  }
}

}  // namespace
