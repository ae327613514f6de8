// Bytes that the engine hands us with a length that we did not make. An extension that reads past the end of
// its own data can give a string a length of some 10^18 bytes, which the page itself may never touch.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tessary {

// Of bytes that leave the page of their first one.
size_t readable_size_across_pages(std::string_view bytes);

// How many of `bytes` can be read, counted up to the first page that cannot. Bytes within one page, or within
// one chunk of the engine's heap, which it maps whole, need no probe, which costs a system call.
inline size_t readable_size(std::string_view bytes) {
  constexpr uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<uintptr_t>(bytes.data());
  if (bytes.size() <= 1 || (bytes.size() <= kPage && start / kPage == (start + bytes.size() - 1) / kPage))
      [[likely]] {
    return bytes.size();
  }
  return readable_size_across_pages(bytes);
}

}  // namespace Tessary
