// The document record: the viewer's document and its two attribute tables, one packed
// block of initialised data that is also the stored format inside the program file.
// The in-memory record is the file's bytes as loaded; the self-update finds it in the file
// by its key tag and overwrites it there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/le_int.h"
#include "platform/short_string.h"

constexpr int RECORD_LINES = 277;     // lines 0 (the title) to 276
constexpr int LINE_MAX_CHARS = 79;
constexpr int MAXENT_MIN = 23;
constexpr int MAXENT_MAX = 276;
constexpr std::size_t RECORD_SIZE = 22225;

using LineString = platform::ShortString<LINE_MAX_CHARS>;
using TagString = platform::ShortString<30>;

#pragma pack(push, 1)
// The record type; the same layout serves the shipped record and the work buffer.
struct TABREC {
  TagString KEYIDREC;                 // the key tag
  LineString TXTSTRREC[RECORD_LINES]; // the document lines
  platform::LeU16 EGAATTR[7];        // the colour table, entries 1 to 7
  platform::LeU16 MONATTR[7];        // the monochrome table, entries 1 to 7
  platform::LeI32 OFFCNFG;           // file position one byte before the record
  platform::LeI16 MAXENTREC;         // index of the last body line
};
#pragma pack(pop)

static_assert(sizeof(TABREC) == RECORD_SIZE);
static_assert(offsetof(TABREC, KEYIDREC) == 0);
static_assert(offsetof(TABREC, TXTSTRREC) == 31);
static_assert(offsetof(TABREC, EGAATTR) == 22191);
static_assert(offsetof(TABREC, MONATTR) == 22205);
static_assert(offsetof(TABREC, OFFCNFG) == 22219);
static_assert(offsetof(TABREC, MAXENTREC) == 22223);

// The shipped record, in .data with C linkage so that the build can find it by its symbol
// and stamp CONFIGOFFSET. Its bytes in the file are its bytes in memory.
extern "C" TABREC DOCREC;

// The record's fields by the names the viewer uses.
inline TagString& KEYTAG = DOCREC.KEYIDREC;
inline LineString (&TXTEQU)[RECORD_LINES] = DOCREC.TXTSTRREC;
inline platform::LeU16 (&COLORS)[7] = DOCREC.EGAATTR;  // entry n is COLORS[n - 1]
inline platform::LeU16 (&ATTRIB)[7] = DOCREC.MONATTR;
inline platform::LeI32& CONFIGOFFSET = DOCREC.OFFCNFG;
inline platform::LeI16& MAXENT = DOCREC.MAXENTREC;

// The companions, built at start by record_start() (never stored as a second copy of the
// tag: a copy in the file could be taken for the record by the search).
extern TagString KEYID;
extern std::uint16_t ACTATTR[7];
extern std::uint8_t TAGLEN[2];

// The work buffer of the self-update; not part of the program file.
extern TABREC CONFIGREC;

// Builds KEYID and TAGLEN.
void record_start();

// The shipped key tag: length byte 30 and "Vellix «» V1.20 «» 11 Nov 1988" (cp437).
// Built from an encoded constant so that the file holds the 31 bytes only in the record.
TagString shipped_key_tag();

// MAXENT as the viewer may use it: a damaged value above 276 counts as 276 (the stored
// bytes stay as they are). Below 23 it is returned as it is; the paging keeps it safe.
int maxent_in_bounds();
