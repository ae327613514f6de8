#include "core/hooks/tessary_call_stack.h"

#include <algorithm>

namespace Tessary {

void CallStack::switch_fiber(const void* from, const void* to) {
  const auto is_target = [to](const Resumer& resumer) { return resumer.fiber == to; };
  if (std::none_of(resumers_.rbegin(), resumers_.rend(), is_target)) {
    resumers_.push_back({from, top_});
    bring_back(to);
    return;
  }
  // PHP's fibers always go back to their resumer; the coroutines of an extension may skip some.
  while (from != to) {
    const Resumer resumer = resumers_.back();
    resumers_.pop_back();
    set_aside(std::exchange(from, resumer.fiber), resumer.top);
  }
}

void CallStack::set_aside(const void* fiber, PhpFrame* resumer_top) {
  if (!top_ || top_ == resumer_top) return;
  suspended_[fiber] = top_;
  const YTime::Timestamp now = read_clock(top_);
  PhpFrame* bottom = nullptr;
  while (top_ && top_ != resumer_top) {
    bottom = std::exchange(top_, top_->parent_);
    if (bottom->clock_running_) halt(*bottom, now);
  }
  bottom->parent_ = nullptr;
}

void CallStack::bring_back(const void* fiber) {
  const auto entry = suspended_.extract(fiber);
  if (!entry) return;
  const YTime::Timestamp now = read_clock(top_);
  PhpFrame* bottom = nullptr;
  for (PhpFrame* frame = entry.mapped(); frame; frame = frame->parent_) {
    if (frame->clock_running_) run(*frame, now);
    bottom = frame;
  }
  bottom->parent_ = std::exchange(top_, entry.mapped());
}

bool CallStack::recall_suspended_fiber() {
  if (suspended_.empty()) return false;
  bring_back(suspended_.begin()->first);
  return true;
}

void CallStack::reset() {
  constexpr size_t kFramesKept = 1024;
  if (top_ || !suspended_.empty() || storage_.size() > kFramesKept) {
    top_ = spare_ = nullptr;
    suspended_.clear();
    storage_ = std::deque<PhpFrame>();
  }
  resumers_.clear();
  discounted_ = {};
}

}  // namespace Tessary
