#include "ycommon/ymessage_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace YMessagePool {
namespace {

// Small, because every worker keeps a chunk for each thread that sends, and one spare.
constexpr size_t kChunkBytes = 64 << 10;
// A larger message has a mapping of its own, so that it pins no chunk.
constexpr size_t kLargestShared = kChunkBytes / 4;
constexpr size_t kAlignment = alignof(std::max_align_t);

// At the start of every mapping, which is aligned to kChunkBytes. Every allocation starts within the first
// kChunkBytes of its mapping, so its address leads to its header.
struct alignas(kAlignment) Chunk {
  // The allocations in it, and one for the thread that is cutting from it.
  std::atomic<size_t> users;
  size_t bytes;
};

struct Cutting {
  Chunk* chunk;
  size_t used;
};

// Trivially destructible: a destructor would tie the library to the thread's exit.
thread_local Cutting cutting{};
std::atomic<Chunk*> spare{nullptr};
std::atomic<size_t> mapped{0};

size_t round_up(size_t bytes, size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}

Chunk* map(size_t bytes) {
  // Twice the alignment, of which the ends are given back.
  const size_t span = bytes + kChunkBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = round_up(begin, kChunkBytes);
  if (start > begin) munmap(raw, start - begin);
  if (begin + span > start + bytes)
    munmap(reinterpret_cast<void*>(start + bytes), begin + span - start - bytes);
  mapped.fetch_add(bytes, std::memory_order_relaxed);
  return new (reinterpret_cast<void*>(start)) Chunk{{1}, bytes};
}

void drop(Chunk* chunk) noexcept {
  if (chunk->users.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (chunk->bytes == kChunkBytes) {
    chunk->users.store(1, std::memory_order_relaxed);
    Chunk* none = nullptr;
    if (spare.compare_exchange_strong(none, chunk, std::memory_order_acq_rel)) return;
  }
  mapped.fetch_sub(chunk->bytes, std::memory_order_relaxed);
  munmap(chunk, chunk->bytes);
}

}  // namespace

void* allocate(size_t bytes) {
  bytes = round_up(std::max<size_t>(bytes, 1), kAlignment);
  if (bytes > kLargestShared) return map(round_up(sizeof(Chunk) + bytes, kChunkBytes)) + 1;

  Cutting& current = cutting;
  if (!current.chunk || current.used + bytes > kChunkBytes) {
    // Every message in it has been released: start again from the top, where the pages are still warm.
    if (current.chunk && current.chunk->users.load(std::memory_order_acquire) == 1) {
      current.used = sizeof(Chunk);
    } else {
      Chunk* next = spare.exchange(nullptr, std::memory_order_acq_rel);
      if (!next) next = map(kChunkBytes);
      if (current.chunk) drop(current.chunk);
      current = {next, sizeof(Chunk)};
    }
  }
  current.chunk->users.fetch_add(1, std::memory_order_relaxed);
  void* data = reinterpret_cast<char*>(current.chunk) + current.used;
  current.used += bytes;
  return data;
}

void release(void* data) noexcept {
  if (!data) return;
  drop(reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(data) & ~(kChunkBytes - 1)));
}

void leave() noexcept {
  if (cutting.chunk) drop(cutting.chunk);
  cutting = {};
}

size_t mapped_bytes() noexcept {
  return mapped.load(std::memory_order_relaxed);
}

}  // namespace YMessagePool
