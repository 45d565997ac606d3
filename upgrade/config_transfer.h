// The configuration transfer: the old menu's configuration block read from the backup and
// written, stamped with this release's tag and banner, over the block of the fresh copy.
#pragma once

#include <string_view>

#include "upgrade/upgrade_state.h"

namespace upgrade {

// Reads the block of the named file into state.old_block, through state.menu_file, and
// leaves state.block_position and state.tag_head as the scan ended; ends through
// fatal_error when the file holds none.
void read_old_block(UpgradeState& state, std::string_view file_name);

// Finds the block of the named file (its candidates read into state.fresh_candidate) and
// writes state.old_block over it with RELEASE_TAG and RELEASE_BANNER put in; ends through
// fatal_error when the file holds none or the write comes up short.
void write_old_block(UpgradeState& state, std::string_view file_name);

}  // namespace upgrade
