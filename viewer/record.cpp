// The shipped document record. vellix_document_record is static data built entirely by the
// compiler, so its bytes in the program file are the bytes the program starts with; the
// build stamps its stored position into the linked file afterwards. The key tag stands in
// the file only inside the record: the search's copy is decoded from the masked form.
#include "viewer/record.h"

#include "viewer/key_tag.h"
#include "viewer/shipped_document.h"

namespace viewer {
namespace {

constexpr std::uint16_t SHIPPED_COLOURS[7] = {13, 10, 7, 12, 27, 14, 15};
constexpr std::uint16_t SHIPPED_MONO[7] = {15, 15, 7, 15, 112, 15, 15};

// Every byte of the record as shipped: the tag, the notes, empty slots after them (zero
// bytes), the two attribute tables, no stored position yet and six pages of body.
consteval DocumentRecord shipped_record() {
  DocumentRecord rec{};
  rec.key_tag.len = static_cast<std::uint8_t>(key_tag::TAG_CHARS);
  for (std::size_t i = 0; i < key_tag::TAG_CHARS; ++i)
    rec.key_tag.chars[i] = key_tag::plain_char(i);
  int index = 0;
  for (std::string_view text : shipped_document::LINES) {
    LineString& line = rec.lines[index++];
    line.len = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) line.chars[i] = text[i];
  }
  for (int i = 0; i < 7; ++i) {
    rec.colour_attributes[i] = SHIPPED_COLOURS[i];
    rec.mono_attributes[i] = SHIPPED_MONO[i];
  }
  rec.position_before_record = 0;
  rec.last_line = static_cast<std::int16_t>(shipped_document::LAST_LINE);
  return rec;
}

}  // namespace

extern "C" {
// A sanitizer's guard bytes behind the record would make it look longer than the 22225 bytes
// the build tool stamps and the file's searchers expect, so the checking build leaves it bare.
#if defined(__clang__)
#define RECORD_UNGUARDED __attribute__((no_sanitize("address")))
#else
#define RECORD_UNGUARDED
#endif
RECORD_UNGUARDED constinit DocumentRecord vellix_document_record = shipped_record();
}

// The tag as the self-update compares it: decoded here at run time, through a volatile read,
// so that the compiler cannot fold it into a plain copy in the program file.
TagString shipped_key_tag() {
  TagString tag{};
  const volatile std::uint8_t* encoded = key_tag::ENCODED.data();
  tag.len = static_cast<std::uint8_t>(key_tag::TAG_CHARS);
  for (std::size_t i = 0; i < key_tag::TAG_CHARS; ++i)
    tag.chars[i] = static_cast<char>(encoded[i] ^ key_tag::MASK);
  return tag;
}

TagHead tag_head(const TagString& tag) {
  return TagHead{{tag.len, static_cast<std::uint8_t>(tag.chars[0])}};
}

// A damaged last line above the last slot must not lead the viewer past the record.
int last_line_in_bounds(const DocumentRecord& document) {
  const int last = document.last_line;
  return last > LAST_LINE_MAX ? LAST_LINE_MAX : last;
}

}  // namespace viewer
