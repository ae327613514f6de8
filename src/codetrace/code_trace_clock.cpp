#include "codetrace/code_trace_clock.h"

#ifdef __x86_64__
#include <cpuid.h>
#endif

#include <algorithm>
#include <fstream>
#include <string>

namespace CT {
namespace {

// The processor promises a constant rate, and the kernel's own clock rests on the counter.
bool counter_is_steady() {
#ifdef __x86_64__
  constexpr unsigned kPowerManagement = 0x80000007;
  constexpr unsigned kInvariantCounter = 1 << 8;
  unsigned unused = 0;
  unsigned features = 0;
  __get_cpuid(kPowerManagement, &unused, &unused, &unused, &features);
  std::string source;
  std::ifstream("/sys/devices/system/clocksource/clocksource0/current_clocksource") >> source;
  return features & kInvariantCounter && (source == "tsc" || source == "kvm-clock");
#else
  return false;
#endif
}

bool has_steady_counter() {
  static const bool steady = counter_is_steady();
  return steady;
}

}  // namespace

Clock::Clock() : has_counter_(has_steady_counter()), start_(anchor()), last_(start_.time) {}

// The best of a few tries, since the thread can be interrupted between two readings.
Clock::Anchor Clock::anchor() const {
  Anchor best{};
  uint64_t best_gap = UINT64_MAX;
  for (int i = 0; i < 3; ++i) {
    const uint64_t before = ticks();
    const YTime::Timestamp time = YTime::monotonicClock();
    const uint64_t gap = ticks() - before;
    if (gap > best_gap) continue;
    best_gap = gap;
    best = {has_counter_ ? before + gap / 2 : time.count(), time};
  }
  return best;
}

void Clock::stop() {
  const Anchor end = anchor();
  end_ = end.time;
  if (end.ticks <= start_.ticks) return;
  nanoseconds_per_tick_ = static_cast<double>((end_ - start_.time).count()) / (end.ticks - start_.ticks);
}

YTime::Timestamp Clock::to_time(uint64_t reading) {
  const double elapsed = static_cast<int64_t>(reading - start_.ticks) * nanoseconds_per_tick_;
  return last_ = std::clamp(start_.time + YTime::Duration(static_cast<int64_t>(elapsed)), last_, end_);
}

}  // namespace CT
