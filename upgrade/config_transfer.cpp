// The configuration transfer over MENUFILE: the block scan on the DOS file, the old block
// kept in CONFIGBUF, and its stamped write into the fresh copy.
#include "upgrade/config_transfer.h"

#include <cstring>

#include "platform/dos_files.h"
#include "upgrade/config_scan.h"
#include "upgrade/frames.h"
#include "upgrade/menu_file.h"

upgrade::MenuConfigBlock CONFIGBUF;
std::uint8_t CHECKBUF[upgrade::CONFIG_BLOCK_BYTES];
std::int32_t CONFIGPOS = 0;
platform::ShortString<14> TAGHEAD;

namespace {

// Places of the transfer's file operations in the run-time error line.
constexpr std::uint32_t SITE_SCAN_OPEN = 0x0002'0210;
constexpr std::uint32_t SITE_SCAN_SEEK = 0x0002'0220;
constexpr std::uint32_t SITE_SCAN_READ = 0x0002'0230;
constexpr std::uint32_t SITE_OBTAIN_CLOSE = 0x0002'0240;
constexpr std::uint32_t SITE_MODIFY_SEEK = 0x0002'0250;
constexpr std::uint32_t SITE_MODIFY_WRITE = 0x0002'0260;
constexpr std::uint32_t SITE_MODIFY_CLOSE = 0x0002'0270;
constexpr std::uint32_t SITE_MODIFY_COMMIT = 0x0002'0280;

constexpr std::string_view OBTAIN_CORRUPTED =
    "ObtainConfig: File Corrupted, Re-load from distribution disk!";
constexpr std::string_view MODIFY_CORRUPTED =
    "ModifyConfig: File corrupted, Re-load from distribution disk!";
constexpr std::string_view MODIFY_WRITE_ERROR = "Write Error: Re-load from distribution disk!";

// Reads from MENUFILE at a byte position, the seek and the read under the stopping check.
std::size_t read_menu_file(std::int64_t pos, std::uint8_t* buf, std::size_t count) {
  return dos::read_bytes_at(MENUFILE, pos, buf, count, SITE_SCAN_SEEK, SITE_SCAN_READ);
}

// Opens the named file through MENUFILE and scans it into block, leaving CONFIGPOS and
// TAGHEAD as the scan ended; a file without a whole acceptable block ends the program
// with the caller's message.
void find_block(std::string_view file_name, std::uint8_t* block, std::string_view corrupted) {
  dos::assign(MENUFILE, file_name);
  dos::reset(MENUFILE, 1);
  dos::io_check(SITE_SCAN_OPEN);
  const TaggedBlockScan found = upgrade::scan_for_block(read_menu_file, block);
  CONFIGPOS = static_cast<std::int32_t>(found.position);
  const std::size_t tag_len = block[0] < 14 ? block[0] : 14;
  TAGHEAD.assign(std::string_view(reinterpret_cast<const char*>(block) + 1, tag_len));
  if (found.block_bytes < upgrade::CONFIG_BLOCK_BYTES) FATALERROR(corrupted);
}

}  // namespace

// The backup is only read: the block is kept for the fresh copy and the file closed.
void ObtainConfig(std::string_view file_name) {
  find_block(file_name, reinterpret_cast<std::uint8_t*>(&CONFIGBUF), OBTAIN_CORRUPTED);
  dos::close(MENUFILE);
  dos::io_check(SITE_OBTAIN_CLOSE);
}

// The old block goes in place of the fresh copy's, with this release's tag over the whole
// tag field and its banner over the front of the banner field. The fresh copy keeps the
// distribution copy's date and time, which the copy gave it: the stamp is put back after
// the write, as the write would otherwise make it the time of the upgrade. The fresh copy
// and its directory (which holds the backup's new name too) are flushed to the disk before
// the close, so that a power cut after "Completed" finds the upgrade whole.
void ModifyConfig(std::string_view file_name) {
  find_block(file_name, CHECKBUF, MODIFY_CORRUPTED);
  std::uint32_t stamp = 0;
  dos::get_ftime(MENUFILE, stamp);
  const bool stamp_read = dos::DOSERROR == 0;
  dos::seek(MENUFILE, CONFIGPOS);
  dos::io_check(SITE_MODIFY_SEEK);
  CONFIGBUF.key_tag.assign(upgrade::RELEASE_TAG);
  CONFIGBUF.banner.assign(upgrade::RELEASE_BANNER);
  std::size_t written = 0;
  dos::block_write(MENUFILE, &CONFIGBUF, upgrade::CONFIG_BLOCK_BYTES, written);
  dos::io_check(SITE_MODIFY_WRITE);
  if (stamp_read) dos::set_ftime(MENUFILE, stamp);
  if (written < upgrade::CONFIG_BLOCK_BYTES) FATALERROR(MODIFY_WRITE_ERROR);
  dos::commit(MENUFILE);
  dos::io_check(SITE_MODIFY_COMMIT);
  dos::close(MENUFILE);
  dos::io_check(SITE_MODIFY_CLOSE);
}
