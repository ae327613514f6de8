#include "ycommon/ymessage_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr size_t kSpare = 64 << 10;

// A backlog made on one thread and delivered on another: all of it goes back to the system, but for one
// spare chunk, and no two messages overlap.
TEST(YMessagePoolTest, DeliveredBacklogIsUnmapped) {
  const size_t before = YMessagePool::mapped_bytes();
  std::vector<std::pair<char*, size_t>> backlog;
  std::thread maker([&] {
    for (size_t i = 0; i < 5000; ++i) {
      const size_t size = i % 97 == 0 ? 100000 + i : i % 700;
      auto* data = static_cast<char*>(YMessagePool::allocate(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(std::max_align_t), 0U);
      std::memset(data, static_cast<int>(i), size);
      backlog.emplace_back(data, size);
    }
    YMessagePool::leave();
  });
  maker.join();
  EXPECT_GT(YMessagePool::mapped_bytes(), before + (2 << 20));

  std::thread([&] {
    for (size_t i = 0; i < backlog.size(); ++i) {
      const auto [data, size] = backlog[i];
      ASSERT_EQ(std::string(data, size), std::string(size, static_cast<char>(i))) << i;
      YMessagePool::release(data);
    }
  }).join();
  EXPECT_LE(YMessagePool::mapped_bytes(), before + kSpare);
}

// A steady flow, with messages in flight the whole time, maps no more as it goes on.
TEST(YMessagePoolTest, SteadyFlowStaysWithinTwoChunksAndTheSpare) {
  std::deque<void*> in_flight;
  size_t most = 0;
  for (size_t i = 0; i < 200000; ++i) {
    in_flight.push_back(YMessagePool::allocate(i % 3000));
    if (in_flight.size() > 20) {
      YMessagePool::release(in_flight.front());
      in_flight.pop_front();
    }
    if (i == 1000) most = YMessagePool::mapped_bytes();
    ASSERT_LE(YMessagePool::mapped_bytes(), most == 0 ? SIZE_MAX : most) << i;
  }
  for (void* data : in_flight) YMessagePool::release(data);
  YMessagePool::leave();
  EXPECT_LE(most, 3 * kSpare);
}

TEST(YMessagePoolTest, ServesAsAContainersAllocator) {
  using PooledString = std::basic_string<char, std::char_traits<char>, YMessagePool::Allocator<char>>;
  PooledString text(100000, 'a');
  text += PooledString(50, 'b');
  EXPECT_EQ(text.size(), 100050U);
  EXPECT_EQ(text.back(), 'b');
  PooledString moved = std::move(text);
  EXPECT_EQ(moved.front(), 'a');
}

}  // namespace
