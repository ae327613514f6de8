/*
 * Tests the ring that carries elements from producers to one consumer: when it refuses, when it
 * tells a producer to wake the consumer, and that nothing is lost or reordered between two
 * threads.
 */
#include "link/tessary_rpc_ring.h"

#include "support/helpers.h"

namespace {

using Tessary::rpc::Payload;
using Tessary::rpc::QueuedElement;
using Tessary::rpc::Ring;
using Pushed = Ring::Pushed;

constexpr auto discard = [](QueuedElement&&) {};

TEST(RingTest, RefusesWhenFullAndWakesOncePerRequest) {
  Ring ring;
  // Asks for a wake-up at the third element, so only that push reports it. With the ring full the
  // same call returns false: enough is waiting, and the consumer must not sleep.
  ASSERT_TRUE(ring.request_wake_up(3));
  for (uint64_t i = 1; i <= Ring::kSlots; ++i) {
    ASSERT_EQ(ring.push({}), i == 3 ? Pushed::WakeConsumer : Pushed::Quietly) << i;
  }
  EXPECT_EQ(ring.push({}), Pushed::Full);
  EXPECT_FALSE(ring.request_wake_up(3));
  ring.drain(discard);
  EXPECT_NE(ring.push({}), Pushed::Full);
}

TEST(RingTest, BytesCountUntilTheConsumerLetsGoButNeverStopARequestEnd) {
  Ring ring;
  // An empty ring takes even an element above the limit, which could otherwise never pass.
  EXPECT_NE(ring.push({.payload = Payload(Ring::kMaxBytes + 1, 'x')}), Pushed::Full);
  ring.drain(discard);
  ring.set_held_bytes(Ring::kMaxBytes);
  EXPECT_EQ(ring.push({}), Pushed::Full);
  // The end adds little and lets the consumer finish a request, so the byte limit does not apply
  // to it.
  EXPECT_NE(ring.push({QueuedElement::kRequestEnd}), Pushed::Full);
  ring.set_held_bytes(0);
  EXPECT_NE(ring.push({}), Pushed::Full);
}

TEST(RingTest, ConsumerThatSleepsUntilWokenMissesNothing) {
  constexpr uint64_t kCount = 200000;
  Ring ring;
  std::atomic<bool> woken = false;
  const std::jthread producer([&] {
    for (uint64_t i = 0; i < kCount;) {
      const Pushed pushed =
          ring.push({.token = i, .payload = Payload(std::to_string(i) + std::string(i % 32, ' '))});
      // Relaxed order is enough for the flag, as the ring itself must make the elements visible.
      // The payloads vary in length, and stoull stops at the padding.
      if (pushed == Pushed::WakeConsumer) woken.store(true, std::memory_order_relaxed);
      if (pushed == Pushed::Full) {
        std::this_thread::yield();
      } else {
        ++i;
      }
    }
  });
  for (uint64_t next = 0; next < kCount;) {
    // True means that the ring was empty. A lost wake-up would leave the consumer waiting until
    // eventually() gives up.
    if (ring.request_wake_up(1)) {
      EXPECT_TRUE(support::eventually([&] { return woken.exchange(false, std::memory_order_relaxed); }));
    }
    ring.drain([&](QueuedElement&& element) {
      EXPECT_EQ(element.token, next);
      EXPECT_EQ(std::stoull(std::string(element.payload.begin(), element.payload.end())), next++);
    });
    // Drained bytes go on counting against the limit until the consumer reports what it still
    // holds.
    ring.set_held_bytes(0);
  }
}

}  // namespace
