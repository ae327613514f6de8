/*
 * Keeps one mapping from request to request, replaced only when another size is asked for, and
 * trims its resident pages to what recent requests used.
 */
#include "codetrace/membuf.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace MemBuf {

std::span<char> Buffer::acquire(size_t size) {
  if (size == storage_.size()) return storage_;
  destroy();
  void* pages =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages != MAP_FAILED) storage_ = {static_cast<char*>(pages), size};
  return storage_;
}

void Buffer::recycle(size_t used) {
  recent_[next_++ % recent_.size()] = used;
  resident_ = std::max(resident_, used);
  if (resident_ <= kAlwaysKept) return;

  auto largest = recent_;
  // Index 1 is the second largest use: one request of 10 MiB among others of 1 MiB leaves 1 MiB,
  // two leave 10 MiB.
  std::ranges::nth_element(largest, largest.begin() + 1, std::greater());
  const size_t page = getpagesize();
  // Rounded up to a whole page, since madvise() needs an aligned start.
  const size_t kept = (std::max(largest[1], kAlwaysKept) + page - 1) / page * page;
  if (kept >= resident_) return;
  madvise(storage_.data() + kept, storage_.size() - kept, MADV_DONTNEED);
  resident_ = kept;
}

void Buffer::destroy() {
  if (!storage_.empty()) munmap(storage_.data(), storage_.size());
  storage_ = {};
  resident_ = 0;
}

}  // namespace MemBuf
