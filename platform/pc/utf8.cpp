// The UTF-8 codec (see utf8.h).
#include "platform/pc/utf8.h"

namespace platform {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<char32_t> Utf8Decoder::feed(std::uint8_t byte) {
  if (incomplete_) {
    if (byte >= lower_ && byte <= upper_) {
      value_ = (value_ << 6) | (byte & 0x3Fu);
      lower_ = 0x80;
      upper_ = 0xBF;
      if (--left_ == 0) {
        incomplete_ = false;
        return value_;
      }
      return std::nullopt;
    }
    // Not a continuation: the bytes before it are dropped; the byte itself may begin one.
    incomplete_ = false;
  }
  if (byte < 0x80) return static_cast<char32_t>(byte);
  lower_ = 0x80;
  upper_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    left_ = 1;
    value_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    left_ = 2;
    value_ = byte & 0x0Fu;
    if (byte == 0xE0) lower_ = 0xA0;  // shorter forms
    if (byte == 0xED) upper_ = 0x9F;  // surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    left_ = 3;
    value_ = byte & 0x07u;
    if (byte == 0xF0) lower_ = 0x90;
    if (byte == 0xF4) upper_ = 0x8F;  // past U+10FFFF
  } else {
    return std::nullopt;  // a continuation byte alone, or a byte UTF-8 never uses
  }
  incomplete_ = true;
  return std::nullopt;
}

// A character is whole when the decoder completes it without dropping a byte: a byte that
// does not go on with it (or lies outside the range its lead allows) cuts it off.
std::optional<char32_t> next_utf8_char(std::string_view text, std::size_t& length) {
  length = 1;
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (i > 0 && (byte < 0x80 || byte > 0xBF)) return std::nullopt;
    const std::optional<char32_t> cp = decoder.feed(byte);
    if (cp) {
      length = i + 1;
      return cp;
    }
    if (!decoder.incomplete()) return std::nullopt;
  }
  return std::nullopt;  // cut off by the end of the text
}

std::optional<std::u32string> decode_utf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t length = 1;
    const std::optional<char32_t> cp = next_utf8_char(s.substr(i), length);
    if (!cp) return std::nullopt;
    out += *cp;
    i += length;
  }
  return out;
}

}  // namespace platform
