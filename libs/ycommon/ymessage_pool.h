// Memory for messages on their way to the daemon, kept apart from malloc's heaps.
//
// While the daemon is away, a worker holds a backlog of messages. In malloc's heaps that backlog would raise
// the high-water mark for the life of the worker: the space it leaves is handed out again piece by piece, so
// all of it ends up resident. Here messages are cut from chunks in the order in which they are made, and a
// chunk goes back to the system once the last message in it is released. Messages are short-lived and
// released roughly in order, so a drained backlog leaves at most one spare chunk behind.
//
// Any thread may allocate and release. Allocations share the chunk of the thread that makes them, and a
// thread that allocates calls leave() before it ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace YMessagePool {

// Throws std::bad_alloc. Aligned as malloc's memory is.
void* allocate(size_t bytes);

// Any thread; null is ignored.
void release(void* data) noexcept;

// Gives up the calling thread's chunk.
void leave() noexcept;

// What is mapped now, spare chunk included.
size_t mapped_bytes() noexcept;

// For containers whose memory travels with a message.
template <typename T>
struct Allocator {
  using value_type = T;

  Allocator() = default;
  template <typename U>
  Allocator(const Allocator<U>&) noexcept {}

  T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(YMessagePool::allocate(count * sizeof(T)));
  }
  void deallocate(T* data, size_t) noexcept { release(data); }

  template <typename U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace YMessagePool
