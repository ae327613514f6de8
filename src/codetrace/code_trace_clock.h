// The times of one trace. Reading the monotonic clock would be the largest part of a record's cost, and most
// traces are never sent. So records take the processor's counter, where it is steady, and it is turned into
// the clock's time only for a trace that is. One thread at a time.
#pragma once

#include <cstdint>

#include "ycommon/ytime.h"

namespace CT {

class Clock {
 public:
  Clock();

  [[gnu::always_inline]] uint64_t ticks() const {
#ifdef __x86_64__
    if (has_counter_) return __builtin_ia32_rdtsc();
#endif
    return YTime::monotonicClock().count();
  }

  // After the last reading of `ticks`.
  void stop();

  // After `stop`, for the readings in their order. The times never run backwards.
  YTime::Timestamp to_time(uint64_t reading);

 private:
  // One moment, on both scales.
  struct Anchor {
    uint64_t ticks;
    YTime::Timestamp time;
  };

  Anchor anchor() const;

  const bool has_counter_;
  const Anchor start_;
  YTime::Timestamp last_;
  YTime::Timestamp end_{};
  double nanoseconds_per_tick_ = 1;
};

}  // namespace CT
