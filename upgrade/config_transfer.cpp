// The configuration transfer over the state's menu file: the block scan on the DOS file,
// the old block kept in the state, and its stamped write into the fresh copy.
#include "common/script_use.h"
#include "upgrade/config_transfer.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "upgrade/config_scan.h"
#include "upgrade/frames.h"

namespace upgrade {
namespace {

// Places of the transfer's file operations in the run-time error line.
constexpr std::uint32_t SITE_SCAN_OPEN = 0x0002'0210;
constexpr std::uint32_t SITE_SCAN_SEEK = 0x0002'0220;
constexpr std::uint32_t SITE_SCAN_READ = 0x0002'0230;
constexpr std::uint32_t SITE_READ_CLOSE = 0x0002'0240;
constexpr std::uint32_t SITE_WRITE_SEEK = 0x0002'0250;
constexpr std::uint32_t SITE_WRITE_BLOCK = 0x0002'0260;
constexpr std::uint32_t SITE_WRITE_CLOSE = 0x0002'0270;
constexpr std::uint32_t SITE_WRITE_COMMIT = 0x0002'0280;

constexpr std::string_view OLD_FILE_CORRUPTED =
    "ObtainConfig: File Corrupted, Re-load from distribution disk!";
constexpr std::string_view FRESH_FILE_CORRUPTED =
    "ModifyConfig: File corrupted, Re-load from distribution disk!";
constexpr std::string_view SHORT_WRITE_ERROR = "Write Error: Re-load from distribution disk!";

// Opens the named file through state.menu_file and scans it into block, leaving
// state.block_position and state.tag_head as the scan ended; a file without a whole
// acceptable block ends the program with the caller's message.
void find_block(UpgradeState& state, std::string_view file_name,
                const dos::FileIdentity& expected, std::uint8_t* block,
                std::string_view corrupted) {
  dos::UntypedFile& file = state.menu_file;
  dos::assign(file, file_name);
  // Only the file that the upgrade made its own: never one put in its place since.
  dos::reset_expecting(file, 1, expected);
  dos::io_check(SITE_SCAN_OPEN);
  const common::TaggedBlockScan found = scan_for_block(
      [&file](std::int64_t pos, std::uint8_t* buf, std::size_t count) {
        return dos::read_bytes_at(file, pos, buf, count, SITE_SCAN_SEEK, SITE_SCAN_READ);
      },
      block);
  state.block_position = static_cast<std::int32_t>(found.position);
  const std::size_t tag_length = std::min<std::size_t>(block[0], TAG_PREFIX.size());
  state.tag_head.assign(std::string_view(reinterpret_cast<const char*>(block) + 1, tag_length));
  if (found.block_bytes < CONFIG_BLOCK_BYTES)
    fatal_error(state.mode, corrupted,
                script::file_line("zxxfer", file_name, "no whole configuration block with the menu's key tag"));
}

}  // namespace

// The backup is only read: the block is kept for the fresh copy and the file closed.
void read_old_block(UpgradeState& state, std::string_view file_name) {
  find_block(state, file_name, state.backup_identity,
             reinterpret_cast<std::uint8_t*>(&state.old_block),
             OLD_FILE_CORRUPTED);
  dos::close(state.menu_file);
  dos::io_check(SITE_READ_CLOSE);
}

// The old block goes in place of the fresh copy's, with this release's tag over the whole
// tag field and its banner over the front of the banner field. The fresh copy keeps the
// distribution copy's date and time, which the copy gave it: the stamp is put back after
// the write, as the write would otherwise make it the time of the upgrade. The fresh copy
// and its directory (which holds the backup's new name too) are flushed to the disk before
// the close, so that a power cut after "Completed" finds the upgrade whole.
void write_old_block(UpgradeState& state, std::string_view file_name) {
  find_block(state, file_name, state.fresh_identity, state.fresh_candidate.data(),
             FRESH_FILE_CORRUPTED);
  dos::UntypedFile& file = state.menu_file;
  std::uint32_t stamp = 0;
  dos::get_ftime(file, stamp);
  const int read_error = dos::file_time_error();
  if (state.date_error == 0) state.date_error = read_error;
  dos::seek(file, state.block_position);
  dos::io_check(SITE_WRITE_SEEK);
  state.old_block.key_tag.assign(RELEASE_TAG);
  state.old_block.banner.assign(RELEASE_BANNER);
  std::size_t written = 0;
  dos::block_write(file, &state.old_block, CONFIG_BLOCK_BYTES, written);
  dos::io_check(SITE_WRITE_BLOCK);
  if (read_error == 0) {
    dos::set_ftime(file, stamp);
    if (state.date_error == 0) state.date_error = dos::file_time_error();
  }
  if (written < CONFIG_BLOCK_BYTES)
    fatal_error(state.mode, SHORT_WRITE_ERROR,
                script::file_line("zxxfer", file_name, dos::short_write_reason()));
  dos::commit(file);
  dos::io_check(SITE_WRITE_COMMIT);
  dos::close(file);
  dos::io_check(SITE_WRITE_CLOSE);
}

}  // namespace upgrade
