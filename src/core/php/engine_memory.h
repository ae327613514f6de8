// Bytes that the engine hands us with a length that we did not make. An extension that reads past the end of
// its own data can give a string a length of some 10^18 bytes, which the page itself may never touch.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/php/engine.h"
#include "ycommon/yutils.h"

namespace Tessary {

// How many of `bytes` can be read, counted up to the first page that cannot. Bytes within one page, or within
// one chunk of the engine's heap, which it maps whole, need no probe, which costs a system call.
inline size_t readable_size(std::string_view bytes) {
  constexpr uintptr_t kPage = 4096;
  constexpr uintptr_t kChunk = ZEND_MM_CHUNK_SIZE;
  if (bytes.size() <= 1) return bytes.size();
  const auto start = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t last = start + bytes.size() - 1;
  if (bytes.size() <= kPage && start / kPage == last / kPage) return bytes.size();
  if (bytes.size() <= kChunk && start / kChunk == last / kChunk && is_zend_ptr(bytes.data()) &&
      is_zend_ptr(bytes.data() + bytes.size() - 1)) {
    return bytes.size();
  }
  return YUtils::readable_size(bytes.data(), bytes.size());
}

}  // namespace Tessary
