// zxxfer --show FILE: the block scan of the configuration transfer on a file opened for
// reading only, and what it found as plain lines. Nothing is written to the file.
#include "upgrade/show_block.h"

#include <cstdio>
#include <string>

#include "common/script_use.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/program.h"
#include "upgrade/config_block.h"
#include "upgrade/config_scan.h"

namespace upgrade {
namespace {

// Places of the file operations in the run-time error line.
constexpr std::uint32_t SITE_SHOW_OPEN = 0x0002'0310;
constexpr std::uint32_t SITE_SHOW_SEEK = 0x0002'0320;
constexpr std::uint32_t SITE_SHOW_READ = 0x0002'0330;
constexpr std::uint32_t SITE_SHOW_SIZE = 0x0002'0340;
constexpr std::uint32_t SITE_SHOW_CLOSE = 0x0002'0350;

// The DOS packed date and time (time in the low word, date in the high word) as
// "YYYY-MM-DD HH:MM:SS".
std::string packed_date_time(std::uint32_t packed) {
  const unsigned time = packed & 0xFFFF;
  const unsigned date = packed >> 16;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (date >> 9),
                (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F,
                (time & 0x1F) * 2);
  return text;
}

}  // namespace

void show_block(std::string_view file_name) {
  dos::UntypedFile file;
  dos::assign(file, file_name);
  dos::reset(file, 1, dos::FILE_MODE_READ_ONLY);
  dos::io_check(SITE_SHOW_OPEN);

  MenuConfigBlock block;
  const common::TaggedBlockScan found = scan_for_block(
      [&file](std::int64_t pos, std::uint8_t* buf, std::size_t count) {
        return dos::read_bytes_at(file, pos, buf, count, SITE_SHOW_SEEK, SITE_SHOW_READ);
      },
      reinterpret_cast<std::uint8_t*>(&block));
  const std::int64_t size = dos::file_size_bytes(file);
  dos::io_check(SITE_SHOW_SIZE);
  std::uint32_t stamp = 0;
  dos::get_ftime(file, stamp);
  dos::close(file);
  dos::io_check(SITE_SHOW_CLOSE);

  if (found.block_bytes < CONFIG_BLOCK_BYTES) {
    script::write_line(stderr, "zxxfer: " + std::string(file_name) + ": no configuration block");
    platform::halt(7);
  }
  script::write_line(stdout, "position: " + std::to_string(found.position));
  script::write_line(stdout, "tag: " + block.key_tag.str());
  script::write_line(stdout, "banner: " + block.banner.str());
  script::write_line(stdout, "size: " + std::to_string(size));
  script::write_line(stdout, "date: " + packed_date_time(stamp));
  script::end_run("zxxfer", 0);
}

}  // namespace upgrade
