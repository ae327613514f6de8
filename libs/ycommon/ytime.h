// Clocks and durations, all in nanoseconds. Any thread may call them.
#pragma once

#include <chrono>
#include <cstdint>

namespace YTime {

using Duration = std::chrono::nanoseconds;

// The time since the epoch of the clock that gave it.
using Timestamp = std::chrono::nanoseconds;

inline Timestamp now() {
  return std::chrono::system_clock::now().time_since_epoch();
}

inline Timestamp monotonicClock() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

// Whole seconds and the rest, which has the same sign.
struct Parts {
  int64_t seconds;
  int32_t nanoseconds;
};

constexpr Parts split(Duration time) {
  return {time.count() / std::nano::den, static_cast<int32_t>(time.count() % std::nano::den)};
}

constexpr double to_milliseconds(Duration time) {
  return std::chrono::duration<double, std::milli>(time).count();
}

// Fills a protobuf Timestamp or Duration.
template <typename Message>
void to_protobuf(Duration time, Message& message) {
  const Parts parts = split(time);
  message.set_seconds(parts.seconds);
  message.set_nanos(parts.nanoseconds);
}

class Timer {
 public:
  void start() {
    start_ = monotonicClock();
    running_ = true;
  }

  Duration stop() {
    elapsed_ = elapsed();
    running_ = false;
    return elapsed_;
  }

  // Zero for a timer that was never started.
  Duration elapsed() const { return running_ ? monotonicClock() - start_ : elapsed_; }

 private:
  Timestamp start_{};
  Duration elapsed_{};
  bool running_ = false;
};

}  // namespace YTime
