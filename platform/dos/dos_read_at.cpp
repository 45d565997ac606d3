// Reading a file at a byte position under the stopping check, as the searches of both
// programs do for every piece and candidate they read.
#include <limits>

#include "platform/dos/dos_files.h"

namespace dos {

std::size_t read_bytes_at(UntypedFile& f, std::int64_t pos, void* buf, std::size_t count,
                          std::uint32_t seek_site, std::uint32_t read_site) {
  constexpr std::int64_t last = std::numeric_limits<std::int32_t>::max();
  if (pos < 0 || pos > last) return 0;
  if (static_cast<std::int64_t>(count) > last - pos + 1) {
    count = static_cast<std::size_t>(last - pos + 1);
  }
  seek(f, static_cast<std::int32_t>(pos));
  io_check(seek_site);
  std::size_t moved = 0;
  block_read(f, buf, count, moved);
  io_check(read_site);
  return moved;
}

}  // namespace dos
