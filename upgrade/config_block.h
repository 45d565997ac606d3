// The menu program's configuration block: 3179 bytes inside the menu's program file, of
// which this utility knows the key tag, the banner and the length. Every other byte belongs
// to the menu program and is carried over as it lies. Also the tag and banner of this
// release and the constants of the block scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/short_string.h"

namespace upgrade {

constexpr std::size_t CONFIG_BLOCK_BYTES = 3179;

#pragma pack(push, 1)
struct MenuConfigBlock {
  platform::ShortString<33> MENUTAG;     // offset 0: the key tag
  std::uint8_t opaque_head[884];         // offset 34
  platform::ShortString<76> MENUBANNER;  // offset 918: product, version and maker
  std::uint8_t opaque_tail[2184];        // offset 995
};
#pragma pack(pop)
static_assert(sizeof(MenuConfigBlock) == CONFIG_BLOCK_BYTES);
static_assert(offsetof(MenuConfigBlock, MENUBANNER) == 918);
static_assert(offsetof(MenuConfigBlock, opaque_tail) == 995);

constexpr std::size_t MENUTAG_OFFSET = 0;
constexpr std::size_t MENUBANNER_OFFSET = 918;

// The tag and banner this release stamps into the block it writes.
constexpr std::string_view NEWTAG = "Zentorix \xAE*\xAF V2.20 \xAE\xAF 08 May 1988";
constexpr std::string_view NEWBANNER = "Zentorix - Ver. 2.20 - Tallowmere";
// Every release's tag begins so; the version and date behind it may differ.
constexpr std::string_view TAGPREFIX = "Zentorix \xAE*\xAF V";
static_assert(NEWTAG.size() == 33 && TAGPREFIX.size() == 14);

// The first two bytes of an acceptable block: the tag's length byte and its first letter.
constexpr std::uint8_t SCANPREFIX[2] = {33, 'Z'};
// The scan examines file positions from one past this on; nothing before it is a block.
constexpr std::int32_t SCANSTART = 17650;

}  // namespace upgrade
