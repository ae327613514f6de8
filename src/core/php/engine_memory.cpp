/*
 * Finds how much of a longer byte range can be read, with a probe only where the engine's heap
 * does not settle it.
 */
#include "core/php/engine_memory.h"

#include "core/php/engine.h"
#include "ycommon/yutils.h"

namespace Tessary {

size_t readable_size_across_pages(std::string_view bytes) {
  constexpr uintptr_t kChunk = ZEND_MM_CHUNK_SIZE;
  const auto start = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t last = start + bytes.size() - 1;
  // The size test also rules out a huge length that wraps `last` round into the first chunk.
  if (bytes.size() <= kChunk && start / kChunk == last / kChunk && is_zend_ptr(bytes.data()) &&
      is_zend_ptr(bytes.data() + bytes.size() - 1)) {
    return bytes.size();
  }
  return YUtils::readable_size(bytes.data(), bytes.size());
}

}  // namespace Tessary
