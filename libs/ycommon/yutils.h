// Small helpers over the operating system and over byte strings. Any thread may call them, and none
// depends on the locale, which a script can change.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace YUtils {

int get_pid();

// Empty when the system gives none.
std::string getHostname();

std::string strerror(int error);

std::string base64Encode(std::string_view data);

// How many of the `size` bytes at `data` can be read, counted up to the first page that cannot: a length
// that the engine got wrong must not take us past the end of its memory. A range within the page of its
// first byte is taken as readable, as is every range where the system lets no process read its own memory.
size_t readable_size(const char* data, size_t size);

// Whether the last of the `size` bytes at `data` can be read, with one probe whatever the size: a range whose
// end lies past the address space, or in memory that is not mapped, cannot have been read whole.
bool end_readable(const char* data, size_t size);

// The decimal integer that `text` starts with, after white space, clamped to the 64-bit range. `ok` tells
// whether the digits reached the end of the text without overflow.
int64_t to_long(std::string_view text, bool* ok = nullptr);

inline constexpr std::string_view kWhitespace = " \t\n\v\f\r";

constexpr char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char to_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string to_lower(std::string_view text);
bool equals_ignore_case(std::string_view a, std::string_view b);
std::string_view trim(std::string_view text);

// A set of the bits that the enumeration `E` names.
template <typename E>
class enum_bitmask {
 public:
  using Bits = std::underlying_type_t<E>;

  constexpr enum_bitmask() = default;
  constexpr enum_bitmask(E bit) : bits_(static_cast<Bits>(bit)) {}
  constexpr enum_bitmask(std::initializer_list<E> bits) {
    for (E bit : bits) *this |= bit;
  }

  static constexpr enum_bitmask from_bits(Bits bits) { return static_cast<E>(bits); }

  constexpr Bits bits() const { return bits_; }

  // True when any bit of `other` is set here.
  constexpr bool has(enum_bitmask other) const { return (bits_ & other.bits_) != 0; }

  constexpr enum_bitmask& operator|=(enum_bitmask other) {
    bits_ |= other.bits_;
    return *this;
  }

 private:
  Bits bits_ = 0;
};

}  // namespace YUtils
