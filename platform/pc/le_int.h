// Little-endian integers of fixed width with byte alignment, for packed record layouts:
// they can be bound to references and read or written like the integers they hold.
#pragma once

#include <cstdint>
#include <type_traits>

namespace platform {

template <typename T>
struct LeInt {
  static_assert(sizeof(T) <= 4);
  std::uint8_t b[sizeof(T)];

  constexpr operator T() const {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | (U(b[i]) << (8 * i)));
    return static_cast<T>(v);
  }
  constexpr LeInt& operator=(T value) {
    using U = std::make_unsigned_t<T>;
    U v = static_cast<U>(value);
    for (unsigned i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
};

using LeU16 = LeInt<std::uint16_t>;
using LeI16 = LeInt<std::int16_t>;
using LeI32 = LeInt<std::int32_t>;
static_assert(sizeof(LeU16) == 2 && alignof(LeU16) == 1);
static_assert(sizeof(LeI32) == 4 && alignof(LeI32) == 1);

}  // namespace platform
