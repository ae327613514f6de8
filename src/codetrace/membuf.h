// Bounded writing into memory that never moves. One thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace MemBuf {

// Storage that serves one request after another. A page costs nothing until it is written, and stays
// resident for as long as requests keep needing it.
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { destroy(); }

  // The content is unspecified. Empty, with errno set, when there is no such memory.
  std::span<char> acquire(size_t size);

  // At the end of every request, also of one that used nothing. Gives back the pages that fewer than two
  // recent requests needed: one large trace leaves nothing behind, and a run of them takes no page faults.
  void recycle(size_t used);

 private:
  static constexpr size_t kAlwaysKept = 256 << 10;

  void destroy();

  std::span<char> storage_;
  size_t resident_ = 0;
  std::array<size_t, 32> recent_{};
  size_t next_ = 0;
};

// A run of writes into some room, which count only if all of them fit: after one that does not, the rest do
// nothing. Small enough to live in registers, as long as its address is not handed to another function.
class Transaction {
 public:
  Transaction(char* start, size_t room) : cursor_(start), end_(start + room) {}

  bool ok() const { return end_ != nullptr; }
  char* cursor() const { return cursor_; }

  // In the host's byte order, unaligned.
  template <typename... Fields>
  requires(std::is_arithmetic_v<Fields>&&...) [[gnu::always_inline]] void store(Fields... fields) {
    if (fits((sizeof fields + ...))) (put(&fields, sizeof fields), ...);
  }

  [[gnu::always_inline]] void store_bytes(std::string_view bytes) {
    if (!bytes.empty() && fits(bytes.size())) put(bytes.data(), bytes.size());
  }

 private:
  [[gnu::always_inline]] bool fits(size_t size) {
    if (reinterpret_cast<uintptr_t>(cursor_) + size <= reinterpret_cast<uintptr_t>(end_)) [[likely]] {
      return true;
    }
    end_ = nullptr;
    return false;
  }

  [[gnu::always_inline]] void put(const void* bytes, size_t size) {
    std::memcpy(cursor_, bytes, size);
    cursor_ += size;
  }

  char* cursor_;
  char* end_;
};

}  // namespace MemBuf
