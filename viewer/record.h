// The document record: the viewer's document and its two attribute tables, one packed
// block of initialised data that is also the stored format inside the program file.
// The in-memory record is the file's bytes as loaded; the self-update finds it in the file
// by its key tag and overwrites it there.
//
// Old names, for readers of older documentation: the record type TABREC; its fields
// KEYIDREC (key_tag), TXTSTRREC or TXTEQU (lines), EGAATTR or COLORS (colour_attributes),
// MONATTR or ATTRIB (mono_attributes), OFFCNFG or CONFIGOFFSET (position_before_record),
// MAXENTREC or MAXENT (last_line); KEYID is the shipped key tag and TAGLEN its two head
// bytes (tag_head), ACTATTR the active attribute table, CONFIGREC the self-update's copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc/le_int.h"
#include "platform/pc/short_string.h"

namespace viewer {

constexpr int RECORD_LINES = 277;    // lines 0 (the title) to 276
constexpr int LINE_MAX_CHARS = 79;
constexpr int LAST_LINE_MAX = 276;   // the last slot a body line may take
constexpr int PAGE_LINES = 23;       // the body lines of one screen page
constexpr std::size_t RECORD_SIZE = 22225;
// The first file position the search tries when the record stores none.
constexpr std::int32_t FIRST_SEARCH_POSITION = 7441;

using LineString = platform::ShortString<LINE_MAX_CHARS>;
using TagString = platform::ShortString<30>;

#pragma pack(push, 1)
// The record type; the same layout serves the shipped record and the self-update's copy.
struct DocumentRecord {
  TagString key_tag;                            // the key tag that the search finds
  LineString lines[RECORD_LINES];               // line 0 the title, then the body lines
  platform::LeU16 colour_attributes[7];         // the colour table, entries 1 to 7
  platform::LeU16 mono_attributes[7];           // the monochrome table, entries 1 to 7
  platform::LeI32 position_before_record;       // file position one byte before the record
  platform::LeI16 last_line;                    // index of the last body line
};
#pragma pack(pop)

static_assert(sizeof(DocumentRecord) == RECORD_SIZE);
static_assert(offsetof(DocumentRecord, key_tag) == 0);
static_assert(offsetof(DocumentRecord, lines) == 31);
static_assert(offsetof(DocumentRecord, colour_attributes) == 22191);
static_assert(offsetof(DocumentRecord, mono_attributes) == 22205);
static_assert(offsetof(DocumentRecord, position_before_record) == 22219);
static_assert(offsetof(DocumentRecord, last_line) == 22223);

// Where the build stamps the record's file position minus 1.
constexpr std::size_t STORED_POSITION_OFFSET = offsetof(DocumentRecord, position_before_record);

// The name of the shipped record's symbol, by which the build finds it in the linked file.
constexpr std::string_view RECORD_SYMBOL = "vellix_document_record";

// The two bytes the search tests at each position before it reads a whole record: the
// tag's length byte and its first character.
struct TagHead {
  std::uint8_t bytes[2];
};

// The shipped key tag: length byte 30 and "Vellix «» V1.20 «» 11 Nov 1988" (cp437).
// Built from an encoded constant so that the file holds the 31 bytes only in the record.
TagString shipped_key_tag();

// The head bytes of a tag.
TagHead tag_head(const TagString& tag);

// The record's last line as the viewer may use it: a damaged value above 276 counts as 276
// (the stored bytes stay as they are). Below 23 it is returned as it is; the paging keeps
// it safe.
int last_line_in_bounds(const DocumentRecord& document);

// The shipped record, in .data with C linkage so that the build can find it by its symbol
// and stamp its stored position. Its bytes in the file are its bytes in memory.
extern "C" DocumentRecord vellix_document_record;

}  // namespace viewer
