// The record's key tag in the only form the program file may hold besides the record
// itself: each byte XOR-ed with a MASK. The plain text is used at compile time only, so it
// never stands in the file as text; a second plain copy could be taken for the record.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace viewer::key_tag {

constexpr std::size_t TAG_CHARS = 30;
constexpr std::uint8_t MASK = 0x5A;

// Encodes the tag text; evaluated by the compiler, never at run time.
consteval std::array<std::uint8_t, TAG_CHARS> encode(std::string_view text) {
  if (text.size() != TAG_CHARS) throw "the key tag is 30 characters";
  std::array<std::uint8_t, TAG_CHARS> out{};
  for (std::size_t i = 0; i < TAG_CHARS; ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ MASK);
  return out;
}

// "Vellix «» V1.20 «» 11 Nov 1988" in code page 437, ENCODED.
inline constexpr std::array<std::uint8_t, TAG_CHARS> ENCODED =
    encode("Vellix \xAE\xAF V1.20 \xAE\xAF 11 Nov 1988");

// The decoded character i, for the compile-time record builder.
constexpr char plain_char(std::size_t i) {
  return static_cast<char>(ENCODED[i] ^ MASK);
}

}  // namespace viewer::key_tag
