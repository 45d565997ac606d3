// The record's key tag in the only form the program file may hold besides the record
// itself: each byte XOR-ed with a mask. The plain text is used at compile time only, so it
// never stands in the file as text; a second plain copy could be taken for the record.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace viewer::key_tag {

constexpr std::size_t tag_chars = 30;
constexpr std::uint8_t mask = 0x5A;

// Encodes the tag text; evaluated by the compiler, never at run time.
consteval std::array<std::uint8_t, tag_chars> encode(std::string_view text) {
  if (text.size() != tag_chars) throw "the key tag is 30 characters";
  std::array<std::uint8_t, tag_chars> out{};
  for (std::size_t i = 0; i < tag_chars; ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ mask);
  return out;
}

// "Vellix «» V1.20 «» 11 Nov 1988" in code page 437, encoded.
inline constexpr std::array<std::uint8_t, tag_chars> encoded =
    encode("Vellix \xAE\xAF V1.20 \xAE\xAF 11 Nov 1988");

// The decoded character i, for the compile-time record builder.
constexpr char plain_char(std::size_t i) {
  return static_cast<char>(encoded[i] ^ mask);
}

}  // namespace viewer::key_tag
