// The file copy: the distribution copy put under the menu's name, with its date and time.
#pragma once

#include <cstddef>
#include <string_view>

#include "upgrade/upgrade_state.h"

namespace upgrade {

// Bytes moved per read and write.
constexpr std::size_t COPY_BLOCK_BYTES = 1 << 20;

// Copies source to destination byte for byte (an existing destination is replaced) and
// gives the copy the source's date and time. Ends through fatal_error when either file
// cannot be opened or the destination's disk fills up.
void copy_file(RunMode mode, std::string_view source_name, std::string_view destination_name);

}  // namespace upgrade
