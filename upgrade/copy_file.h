// The file copy: the distribution copy put under the menu's name, with its date and time.
#pragma once

#include <cstddef>
#include <string_view>

#include "upgrade/upgrade_state.h"

namespace upgrade {

// Bytes moved per read and write.
constexpr std::size_t COPY_BLOCK_BYTES = 1 << 20;

// How the destination is made: a file of its name replaced, or only a new file. The
// upgrade has just renamed the menu away from the destination's name, so a file that holds
// that name by then was put there by someone else, and is never written.
enum class Destination { replace, new_file };

// What a copy made: the file, and the DOS error where its date could not be read from the
// source or set on it (0: it has the source's date and time).
struct CopyMade {
  dos::FileIdentity file;
  int date_error = 0;
};
// Copies source to destination byte for byte and gives the copy the source's date and time.
// Ends through fatal_error when either file cannot be opened (a new file's name taken
// included) or the destination's disk fills up.
CopyMade copy_file(RunMode mode, std::string_view source_name, std::string_view destination_name,
               Destination destination = Destination::replace);

}  // namespace upgrade
