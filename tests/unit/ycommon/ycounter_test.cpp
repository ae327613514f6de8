/*
 * Compares intervals of the fast clock with those of the monotonic clock over three rounds,
 * calibrating at the start of each.
 */
#include "ycommon/ycounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(FastClock, KeepsPaceWithTheMonotonicClockBeforeAndAfterItIsCalibrated) {
  YTime::FastClock clock;
  for (int round = 0; round < 3; ++round) {
    clock.calibrate();
    const auto outer_start = YTime::monotonicClock();
    const auto start = clock.now();
    std::this_thread::sleep_for(30ms);
    const auto measured = clock.now() - start;
    EXPECT_GE(measured, 30ms * 0.99);
    // The outer interval encloses the measured one, so it is an upper bound, with 1% allowed for
    // drift.
    EXPECT_LE(measured, (YTime::monotonicClock() - outer_start) * 1.01);
  }
}

}  // namespace
