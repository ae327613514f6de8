/*
 * Maps counter readings to times on the line between the anchors taken at construction and in
 * stop.
 */
#include "codetrace/code_trace_clock.h"

#include <algorithm>

namespace CT {

void Clock::stop() {
  const YTime::Counter::Anchor end = counter_.anchor();
  end_ = end.time;
  // Without elapsed ticks the rate stays 1 and nothing is divided by zero.
  if (end.ticks <= start_.ticks) return;
  nanoseconds_per_tick_ = static_cast<double>((end_ - start_.time).count()) / (end.ticks - start_.ticks);
}

YTime::Timestamp Clock::to_time(uint64_t reading) {
  // Signed, so a reading below the start counts backwards and is then clamped.
  const double elapsed = static_cast<int64_t>(reading - start_.ticks) * nanoseconds_per_tick_;
  return last_ = std::clamp(start_.time + YTime::Duration(static_cast<int64_t>(elapsed)), last_, end_);
}

}  // namespace CT
