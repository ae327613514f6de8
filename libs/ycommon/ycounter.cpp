#include "ycommon/ycounter.h"

#ifdef __x86_64__
#include <cpuid.h>
#endif

#include <fstream>
#include <string>

namespace YTime {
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

}  // namespace

Counter::Counter() {
  static const bool steady = counter_is_steady();
  steady_ = steady;
}

// The best of a few tries, since the thread can be interrupted between two readings.
Counter::Anchor Counter::anchor() const {
  Anchor best;
  uint64_t best_gap = UINT64_MAX;
  for (int i = 0; i < 3; ++i) {
    const uint64_t before = ticks();
    const Timestamp time = monotonicClock();
    const uint64_t gap = ticks() - before;
    if (gap > best_gap) continue;
    best_gap = gap;
    best = {steady_ ? before + gap / 2 : time.count(), time};
  }
  return best;
}

void FastClock::calibrate() {
  // Long enough for an error of a few in a million, and too short for the machine to have slept or moved.
  constexpr std::chrono::milliseconds kShortest{20};
  constexpr std::chrono::seconds kLongest{2};
  if (nanoseconds_per_tick_ != 0) return;

  const bool first = !counter_;
  const Counter::Anchor anchor = counter_.emplace().anchor();
  const Duration stretch = anchor.time - origin_.time;
  if (first || stretch > kLongest || anchor.ticks <= origin_.ticks) {
    origin_ = anchor;
  } else if (stretch >= kShortest) {
    nanoseconds_per_tick_ = static_cast<double>(stretch.count()) / (anchor.ticks - origin_.ticks);
  }
}

}  // namespace YTime
