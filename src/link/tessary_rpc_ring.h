// The hand-off from the request thread, the only producer, to the sender thread, the only consumer.
// Neither ever waits for the other.
//
// A wake-up costs the producer a system call, so the consumer says after how many elements it wants one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "link/tessary_rpc_element.h"

namespace Tessary::rpc {

class Ring {
 public:
  static constexpr uint64_t kSlots = 1024;

  // For the elements in the ring and those that the consumer still holds. The last one admitted may go
  // beyond it, so that no message is too large by itself.
  static constexpr uint64_t kMaxBytes = 64 << 20;

  enum class Pushed { Full, Quietly, WakeConsumer };

  // Producer. An element that completes what was admitted before needs only a slot.
  Pushed push(QueuedElement&& element) {
    const uint64_t write = write_.load(std::memory_order_relaxed);
    if (write - read_.load(std::memory_order_acquire) == kSlots) return Pushed::Full;
    if (pushed_bytes_ - released_bytes_.load(std::memory_order_relaxed) >= kMaxBytes &&
        !element.completes()) {
      return Pushed::Full;
    }
    pushed_bytes_ += element.bytes();
    slots_[write % kSlots] = std::move(element);
    // Sequentially consistent, like request_wake_up(): at least one side sees the other's store.
    write_.store(write + 1);
    const bool wake = write + 1 >= wake_at_.load() && wake_at_.exchange(kNever) != kNever;
    return wake ? Pushed::WakeConsumer : Pushed::Quietly;
  }

  // Producer. No more than an eighth of the slots, or of the bytes, is left.
  bool nearly_full() const {
    return write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_relaxed) >= kSlots / 8 * 7 ||
           pushed_bytes_ - released_bytes_.load(std::memory_order_relaxed) >= kMaxBytes / 8 * 7;
  }

  // Consumer. Hands `take` the elements that are there now.
  template <typename Take>
  void drain(Take&& take) {
    const uint64_t write = write_.load(std::memory_order_acquire);
    for (uint64_t read = read_.load(std::memory_order_relaxed); read != write; ++read) {
      QueuedElement element = std::move(slots_[read % kSlots]);
      read_.store(read + 1, std::memory_order_release);
      drained_bytes_ += element.bytes();
      take(std::move(element));
    }
  }

  // Consumer. Asks for one wake-up when `count` elements wait. False when they already do.
  bool request_wake_up(uint64_t count) {
    const uint64_t target = read_.load(std::memory_order_relaxed) + count;
    wake_at_.store(target);
    return write_.load() < target;
  }

  // Consumer. Tells how much of what it has drained it still holds.
  void set_held_bytes(uint64_t bytes) {
    released_bytes_.store(drained_bytes_ - bytes, std::memory_order_relaxed);
  }

 private:
  static constexpr uint64_t kNever = UINT64_MAX;
  static constexpr size_t kCacheLine = 64;

  alignas(kCacheLine) std::atomic<uint64_t> write_ = 0;
  uint64_t pushed_bytes_ = 0;

  alignas(kCacheLine) std::atomic<uint64_t> read_ = 0;
  std::atomic<uint64_t> wake_at_ = kNever;
  std::atomic<uint64_t> released_bytes_ = 0;
  uint64_t drained_bytes_ = 0;

  alignas(kCacheLine) std::array<QueuedElement, kSlots> slots_;
};

}  // namespace Tessary::rpc
