// The configuration transfer: the old menu's configuration block read from the backup and
// written, stamped with this release's tag and banner, over the block of the fresh copy.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/short_string.h"
#include "upgrade/config_block.h"

// The old block, filled by ObtainConfig and written by ModifyConfig.
extern upgrade::MenuConfigBlock CONFIGBUF;
// The fresh copy's candidates, read here so that CONFIGBUF is not disturbed.
extern std::uint8_t CHECKBUF[upgrade::CONFIG_BLOCK_BYTES];
// The position of the candidate examined; after a scan, the block's start.
extern std::int32_t CONFIGPOS;
// The first 14 characters of the last candidate's tag.
extern platform::ShortString<14> TAGHEAD;

// Reads the block of the named file into CONFIGBUF; ends through FATALERROR when the file
// holds none.
void ObtainConfig(std::string_view file_name);

// Finds the block of the named file and writes CONFIGBUF over it with NEWTAG and NEWBANNER
// put in; ends through FATALERROR when the file holds none or the write comes up short.
void ModifyConfig(std::string_view file_name);
