// The watched calls in progress, and their clocks. Used by the call observer, on the request thread.
//
// The frames of a running fiber lie on top of those of its resumer; when it is suspended they are set aside,
// and their clocks stand still until they come back.
#pragma once

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "core/php/tessary_php_frame.h"
#include "ycommon/ycounter.h"

namespace Tessary {

class CallStack {
 public:
  PhpFrame* top() const { return top_; }

  PhpFrame& push(zend_execute_data& call, PhpFunction& function) {
    PhpFrame& frame = spare_ ? *std::exchange(spare_, spare_->parent_) : storage_.emplace_back();
    frame.clear_resources();
    frame.function = &function;
    frame.parent_ = std::exchange(top_, &frame);
    frame.call_ = &call;
    frame.return_value_ = nullptr;
    frame.duration_ = frame.own_time_ = {};
    frame.live_ = true;
    frame.clock_running_ = frame.leaving_ = false;
    return frame;
  }

  void pop() {
    PhpFrame* frame = std::exchange(top_, top_->parent_);
    frame->parent_ = std::exchange(spare_, frame);
  }

  // For the top frame. One reading ends the caller's stretch of own time and starts the callee's.
  void start_clock(PhpFrame& frame) {
    const YTime::Timestamp now = read_clock(frame.parent_);
    frame.clock_running_ = true;
    run(frame, now);
  }

  void stop_clock(PhpFrame& frame) {
    halt(frame, read_clock(&frame));
    frame.clock_running_ = false;
    frame.function->stats.total_own_time += frame.own_time_;
  }

  // Takes a stretch of our own work out of every time that is being measured.
  void discount(YTime::Duration time) { discounted_ += time; }

  // Before a request's first call.
  void calibrate_clock() {
    clock_.calibrate();
    last_reading_ = {};
  }

  void switch_fiber(const void* from, const void* to);

  // Puts the frames of a fiber that will not be resumed on top, to be ended; false when none is left.
  bool recall_suspended_fiber();

  void reset();

 private:
  struct Resumer {
    const void* fiber;
    PhpFrame* top;
  };

  // The time since the last reading goes to `running`.
  YTime::Timestamp read_clock(PhpFrame* running) {
    const YTime::Timestamp now = std::max(clock_.now() - discounted_, last_reading_);
    if (running) running->own_time_ += now - last_reading_;
    return last_reading_ = now;
  }

  static void run(PhpFrame& frame, YTime::Timestamp now) {
    frame.start_ = now;
    CallStats& stats = frame.function->stats;
    if (stats.depth++ == 0) stats.start_time = now;
  }

  static void halt(PhpFrame& frame, YTime::Timestamp now) {
    frame.duration_ += now - frame.start_;
    CallStats& stats = frame.function->stats;
    if (--stats.depth == 0) stats.total_time += now - stats.start_time;
  }

  void set_aside(const void* fiber, PhpFrame* resumer_top);
  void bring_back(const void* fiber);

  PhpFrame* top_ = nullptr;
  // Frames for reuse, linked through their parent pointers.
  PhpFrame* spare_ = nullptr;
  YTime::FastClock clock_;
  YTime::Timestamp last_reading_{};
  YTime::Duration discounted_{};
  std::deque<PhpFrame> storage_;
  std::vector<Resumer> resumers_;
  // The top frame of each suspended fiber that has any.
  std::unordered_map<const void*, PhpFrame*> suspended_;
};

}  // namespace Tessary
