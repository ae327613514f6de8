// The processor's counter, which takes less than half as long to read as the monotonic clock. Where it is not
// steady, that clock's nanoseconds stand in for it. Any thread may read it.
#pragma once

#include <cstdint>
#include <optional>

#include "ycommon/ytime.h"

namespace YTime {

class Counter {
 public:
  // One moment, on both scales.
  struct Anchor {
    uint64_t ticks = 0;
    Timestamp time{};
  };

  Counter();

  [[gnu::always_inline]] uint64_t ticks() const {
#ifdef __x86_64__
    if (steady_) return __builtin_ia32_rdtsc();
#endif
    return monotonicClock().count();
  }

  Anchor anchor() const;

 private:
  bool steady_;
};

// For measuring short stretches: the monotonic clock at first, and the counter once its rate is known. One
// thread at a time.
class FastClock {
 public:
  // Between measurements, since readings from before and after cannot be compared. Two calls a fair while
  // apart give the rate; later ones do nothing.
  void calibrate();

  [[gnu::always_inline]] Timestamp now() const {
    if (nanoseconds_per_tick_ == 0) return monotonicClock();
    const auto ticks = static_cast<int64_t>(counter_->ticks() - origin_.ticks);
    return origin_.time + Duration(static_cast<int64_t>(static_cast<double>(ticks) * nanoseconds_per_tick_));
  }

 private:
  std::optional<Counter> counter_;
  Counter::Anchor origin_;
  double nanoseconds_per_tick_ = 0;
};

}  // namespace YTime
