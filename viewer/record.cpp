// The shipped document record and its companions. DOCREC is static data built entirely by
// the compiler, so its bytes in the program file are the bytes the program starts with; the
// build stamps CONFIGOFFSET into the linked file afterwards. The key tag stands in the file
// only inside DOCREC: KEYID and TAGLEN are decoded at start from the masked form.
#include "viewer/record.h"

#include "viewer/key_tag.h"
#include "viewer/shipped_document.h"

namespace {

constexpr std::uint16_t shipped_colors[7] = {13, 10, 7, 12, 27, 14, 15};
constexpr std::uint16_t shipped_mono[7] = {15, 15, 7, 15, 112, 15, 15};

// Every byte of the record as shipped: the tag, the notes, empty slots after them (zero
// bytes), the two attribute tables, no stored position yet and six pages of body.
consteval TABREC shipped_record() {
  TABREC rec{};
  rec.KEYIDREC.len = static_cast<std::uint8_t>(key_tag::tag_chars);
  for (std::size_t i = 0; i < key_tag::tag_chars; ++i) rec.KEYIDREC.chars[i] = key_tag::plain_char(i);
  int index = 0;
  for (std::string_view text : shipped_document::lines) {
    LineString& line = rec.TXTSTRREC[index++];
    line.len = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) line.chars[i] = text[i];
  }
  for (int i = 0; i < 7; ++i) {
    rec.EGAATTR[i] = shipped_colors[i];
    rec.MONATTR[i] = shipped_mono[i];
  }
  rec.OFFCNFG = 0;
  rec.MAXENTREC = static_cast<std::int16_t>(shipped_document::last_line);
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
RECORD_UNGUARDED constinit TABREC DOCREC = shipped_record();
}

TagString KEYID;
std::uint16_t ACTATTR[7];
std::uint8_t TAGLEN[2];
TABREC CONFIGREC;

// The tag as the self-update compares it: decoded here at run time, through a volatile read,
// so that the compiler cannot fold it into a plain copy in the program file.
TagString shipped_key_tag() {
  TagString tag{};
  const volatile std::uint8_t* encoded = key_tag::encoded.data();
  tag.len = static_cast<std::uint8_t>(key_tag::tag_chars);
  for (std::size_t i = 0; i < key_tag::tag_chars; ++i)
    tag.chars[i] = static_cast<char>(encoded[i] ^ key_tag::mask);
  return tag;
}

// The companions of the record, built once at start.
void record_start() {
  KEYID = shipped_key_tag();
  TAGLEN[0] = KEYID.len;
  TAGLEN[1] = static_cast<std::uint8_t>(KEYID.chars[0]);
}

// A damaged MAXENT above the last slot must not lead the viewer past the record.
int maxent_in_bounds() {
  const int maxent = MAXENT;
  return maxent > MAXENT_MAX ? MAXENT_MAX : maxent;
}
