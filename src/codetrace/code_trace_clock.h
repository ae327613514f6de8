// The times of one trace. Reading the monotonic clock would be the largest part of a record's cost, and most
// traces are never sent. So records take the processor's counter, where it is steady, and it is turned into
// the clock's time only for a trace that is. One thread at a time.
#pragma once

#include <cstdint>

#include "ycommon/ycounter.h"

namespace CT {

class Clock {
 public:
  [[gnu::always_inline]] uint64_t ticks() const { return counter_.ticks(); }

  // After the last reading of `ticks`.
  void stop();

  // After `stop`, for the readings in their order. The times never run backwards.
  YTime::Timestamp to_time(uint64_t reading);

 private:
  const YTime::Counter counter_;
  const YTime::Counter::Anchor start_ = counter_.anchor();
  YTime::Timestamp last_ = start_.time;
  YTime::Timestamp end_{};
  double nanoseconds_per_tick_ = 1;
};

}  // namespace CT
