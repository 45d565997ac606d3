// The file copy: block reads and writes of untyped files with a record size of 1, so every
// count is a count of bytes; the source's time stamp goes onto the copy last.
#include "common/script_use.h"
#include "upgrade/copy_file.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/pc/short_string.h"
#include "upgrade/frames.h"

namespace upgrade {
namespace {

// Places of the copy's file operations in the run-time error line.
constexpr std::uint32_t SITE_COPY_READ = 0x0002'0110;
constexpr std::uint32_t SITE_COPY_WRITE = 0x0002'0120;
constexpr std::uint32_t SITE_COPY_CLOSE_SOURCE = 0x0002'0130;
constexpr std::uint32_t SITE_COPY_CLOSE_DESTINATION = 0x0002'0140;

constexpr std::string_view CANNOT_OPEN = "Fatal Error: Can not open: ";

}  // namespace

// The loop ends on a read of 0 bytes or on a write that moved fewer bytes than it was given
// (a full disk). A short copy still gets the time stamp and is closed, and is then reported
// instead of being handed on as if it were whole.
CopyMade copy_file(RunMode mode, std::string_view source_name, std::string_view destination_name,
               Destination how) {
  const std::string source_copy = platform::cut(source_name, 255);
  const std::string destination_copy = platform::cut(destination_name, 255);

  dos::UntypedFile source;
  dos::assign(source, source_copy);
  dos::reset(source, 1);
  if (dos::io_result() != 0)
    fatal_error(mode, std::string(CANNOT_OPEN) + source_copy, dos::failure_line("zxxfer"));

  std::uint32_t stamp = 0;
  dos::get_ftime(source, stamp);
  CopyMade made;
  made.date_error = dos::file_time_error();

  dos::UntypedFile destination;
  dos::assign(destination, destination_copy);
  if (how == Destination::new_file) {
    dos::rewrite_new(destination, 1);
  } else {
    dos::rewrite(destination, 1);
  }
  if (dos::io_result() != 0)
    fatal_error(mode, std::string(CANNOT_OPEN) + destination_copy, dos::failure_line("zxxfer"));

  std::vector<std::uint8_t> buffer(COPY_BLOCK_BYTES);
  std::size_t bytes_read = 0;
  std::size_t bytes_written = 0;
  do {
    dos::block_read(source, buffer.data(), buffer.size(), bytes_read);
    dos::io_check(SITE_COPY_READ);
    dos::block_write(destination, buffer.data(), bytes_read, bytes_written);
    dos::io_check(SITE_COPY_WRITE);
  } while (bytes_read != 0 && bytes_written == bytes_read);

  made.file = dos::identity_of(destination);
  // A date that could not be read is not set: the copy keeps its own.
  if (made.date_error == 0) {
    dos::set_ftime(destination, stamp);
    made.date_error = dos::file_time_error();
  }
  dos::close(source);
  dos::io_check(SITE_COPY_CLOSE_SOURCE);
  dos::close(destination);
  dos::io_check(SITE_COPY_CLOSE_DESTINATION);

  if (bytes_written != bytes_read)
    fatal_error(mode, "Fatal Error: Can not write: " + destination_copy,
                script::file_line("zxxfer", destination_copy, dos::short_write_reason()));
  return made;
}

}  // namespace upgrade
