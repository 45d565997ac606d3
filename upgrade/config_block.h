// The menu program's configuration block: 3179 bytes inside the menu's program file, of
// which this utility knows the key tag, the banner and the length. Every other byte belongs
// to the menu program and is carried over as it lies. Also the tag and banner of this
// release and the constants of the block scan.
//
// Old names, as older notes on this utility call them:
//   CONFIGBUF        UpgradeState::old_block         MENUTAG      MenuConfigBlock::key_tag
//   CHECKBUF         UpgradeState::fresh_candidate   MENUBANNER   MenuConfigBlock::banner
//   CONFIGPOS        UpgradeState::block_position    NEWTAG       RELEASE_TAG
//   TAGHEAD          UpgradeState::tag_head          NEWBANNER    RELEASE_BANNER
//   MENUNAME         UpgradeState::menu_name         TAGPREFIX    TAG_PREFIX
//   MENUFOUND        UpgradeState::menu_found        SCANPREFIX   CANDIDATE_FIRST_BYTES
//   MENUFILE         UpgradeState::menu_file         SCANSTART    FIRST_SCAN_POSITION - 1
//   ObtainConfig     read_old_block                  COPYFILE     copy_file
//   ModifyConfig     write_old_block                 FATALERROR   fatal_error
//   FRAMEWINDOW      frame_window                    CLSWORK      clear_work_area
//   DISPLAYVERSION   show_version_box                DISPLAYTITLE draw_title_bar
//   UPPERCASE        upper_case_ascii
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc/short_string.h"

namespace upgrade {

constexpr std::size_t CONFIG_BLOCK_BYTES = 3179;

#pragma pack(push, 1)
struct MenuConfigBlock {
  platform::ShortString<33> key_tag;  // offset 0: the tag marking the block, with its release
  std::uint8_t opaque_head[884];      // offset 34: menu settings, carried as they lie
  platform::ShortString<76> banner;   // offset 918: product, version and maker
  std::uint8_t opaque_tail[2184];     // offset 995: menu settings, carried as they lie
};
#pragma pack(pop)
static_assert(sizeof(MenuConfigBlock) == CONFIG_BLOCK_BYTES);
static_assert(offsetof(MenuConfigBlock, key_tag) == 0);
static_assert(offsetof(MenuConfigBlock, opaque_head) == 34);
static_assert(offsetof(MenuConfigBlock, banner) == 918);
static_assert(offsetof(MenuConfigBlock, opaque_tail) == 995);

// The tag and banner this release stamps into the block it writes.
constexpr std::string_view RELEASE_TAG = "Zentorix \xAE*\xAF V2.20 \xAE\xAF 08 May 1988";
constexpr std::string_view RELEASE_BANNER = "Zentorix - Ver. 2.20 - Tallowmere";
// Every release's tag begins so; the version and date behind it may differ.
constexpr std::string_view TAG_PREFIX = "Zentorix \xAE*\xAF V";
static_assert(RELEASE_TAG.size() == 33 && TAG_PREFIX.size() == 14);
static_assert(RELEASE_TAG.starts_with(TAG_PREFIX));

// The first two bytes of an acceptable block: the tag's length byte and its first letter.
constexpr std::uint8_t CANDIDATE_FIRST_BYTES[2] = {33, 'Z'};
// The first file position the scan examines; nothing before it is a block.
constexpr std::int32_t FIRST_SCAN_POSITION = 17651;

}  // namespace upgrade
