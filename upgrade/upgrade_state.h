// The state of one upgrade run: how it reports, the menu it works on, the file variable
// that renames and opens the menu's files, and the blocks and position of the
// configuration transfer. One object is made at the start and handed to the routines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/pc/short_string.h"
#include "upgrade/config_block.h"

namespace upgrade {

// Where a run's step lines and failures go.
enum class RunMode {
  terminal,  // on the screen, each failure in a box that waits for Enter
  script,    // step lines to standard output, failures to standard error, no waits
};

struct UpgradeState {
  RunMode mode = RunMode::terminal;
  // The menu name as typed (at most 80 characters), upper-cased and cut at its first
  // full stop; every file name of the menu is formed from it.
  std::string menu_name;
  // Whether menu_name + ".EXE" was found.
  bool menu_found = false;
  // Whether menu_name + ".EXE" or ".BAK" would be longer than a DOS name may be.
  bool name_too_long = false;
  // The file variable of the rename to the backup and of both block scans.
  dos::UntypedFile menu_file;
  // The files the upgrade made its own: the menu renamed to the backup (as it was before
  // the rename) and the fresh copy (as the copy made it). The block steps open only these.
  dos::FileIdentity backup_identity;
  dos::FileIdentity fresh_identity;
  // The DOS error of the first failure to read or set the fresh copy's date; 0: it has the
  // distribution copy's. The upgrade is done without it, but does not end as a success.
  int date_error = 0;
  // The old block, read from the backup and written into the fresh copy.
  MenuConfigBlock old_block{};
  // The fresh copy's candidates, read here so that old_block is not disturbed.
  std::array<std::uint8_t, CONFIG_BLOCK_BYTES> fresh_candidate{};
  // Where the last block scan ended: after a scan that found one, the block's start.
  std::int32_t block_position = 0;
  // The first 14 characters of the tag of the last scan's final candidate.
  platform::ShortString<TAG_PREFIX.size()> tag_head;
};

}  // namespace upgrade
