// Writes protobuf's encoding directly. Backtraces are most of a report, and building them as message objects
// would cost more than the statements they belong to.
#pragma once

#include <fmt/format.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Lumo::Sql {

class WireWriter {
 public:
  std::string_view view() const { return {buffer_.data(), buffer_.size()}; }
  size_t size() const { return buffer_.size(); }
  void clear() { buffer_.clear(); }

  void integer(int field, uint64_t value) {
    tag(field, kVarint);
    varint(value);
  }

  void real(int field, double value) {
    tag(field, kFixed64);
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) buffer_.push_back(static_cast<char>(bits >> shift));
  }

  // For a field whose `length` bytes the caller supplies.
  void header(int field, size_t length) {
    tag(field, kDelimited);
    varint(length);
  }

  void raw(std::string_view content) { buffer_.append(content); }

  void bytes(int field, std::string_view content, std::string_view suffix = {}) {
    header(field, content.size() + suffix.size());
    raw(content);
    if (!suffix.empty()) raw(suffix);
  }

  // A message of less than 2 MiB, whose fields `body` writes.
  template <typename Body>
  void message(int field, const Body& body) {
    header(field, 0);
    const size_t start = size();
    body();
    const size_t length = size() - start;
    const size_t extra = length < 1 << 7 ? 0 : length < 1 << 14 ? 1 : 2;
    if (extra > 0) {
      buffer_.resize(size() + extra);
      std::memmove(&buffer_[start + extra], &buffer_[start], length);
    }
    for (size_t i = 0; i <= extra; ++i) {
      buffer_[start - 1 + i] = static_cast<char>(length >> 7 * i | (i < extra ? kMore : 0));
    }
  }

 private:
  enum WireType : uint8_t { kVarint, kFixed64, kDelimited };
  static constexpr uint64_t kMore = 0x80;

  void tag(int field, WireType type) { varint(field << 3 | type); }

  void varint(uint64_t value) {
    for (; value >= kMore; value >>= 7) buffer_.push_back(static_cast<char>(value | kMore));
    buffer_.push_back(static_cast<char>(value));
  }

  fmt::memory_buffer buffer_;
};

}  // namespace Lumo::Sql
