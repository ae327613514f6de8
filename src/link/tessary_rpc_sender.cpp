#include "link/tessary_rpc_sender.h"

#include <malloc.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "ycommon/ylogger.h"
#include "ycommon/ymessage_pool.h"
#include "ycommon/yscope.h"

namespace Tessary::rpc {
namespace {

using namespace std::chrono_literals;

// While traffic flows the thread looks at the ring this often, and is woken only by a burst. That spares the
// request thread a system call a message, and lets many requests share one round trip to the daemon.
constexpr auto kBatchInterval = 10ms;
constexpr uint64_t kBurst = Ring::kSlots / 4;

constexpr auto kRetryInterval = 200ms;
constexpr auto kLastTry = 500ms;

constexpr size_t kBacklogBytes = 1 << 20;
// Too large for the gaps in a heap, and too small for a mapping of its own.
constexpr size_t kHeapEndBytes = 100 << 10;
constexpr auto kReturnInterval = 2s;

// False when `step` threw, which means that memory ran out.
template <typename Step>
bool survives(Step step) noexcept {
  try {
    try {
      step();
      return true;
    } catch (const std::exception& error) {
      YLOG(Warning, "yent-rpc queue worker failed: {}", error.what());
    }
  } catch (...) {
    // Logging needs memory too.
  }
  return false;
}

}  // namespace

Sender::Sender(const Queue::Options& options, Ring& ring)
    : context_(*options.context), ring_(ring), connection_(options, *this) {}

void Sender::stop() {
  stop_deadline_ = YTime::monotonicClock() + kLastTry;
}

void Sender::w_run() noexcept {
  bool running = false;
  survives([&] { running = w_init(); });
  while (running && !stopping()) {
    const bool survived = survives([&] {
      running = w_wait();
      if (!running || stopping()) return;
      w_pass();
      return_memory();
    });
    if (!survived) std::this_thread::sleep_for(kRetryInterval);
  }
  if (running) survives([&] { w_last_pass(); });
  survives([&] { w_done(); });
}

bool Sender::w_init() {
  YLOG(Debug, "creating zeromq inproc PULL socket");
  if (!pull_.open(context_, ZMQ_PULL)) {
    YLOG(Error, "Failed to create the zeromq inproc PULL socket: {}", zeromq::last_error());
    return false;
  }
  YLOG(Debug, "binding zeromq inproc PULL socket to {}", kWakeEndpoint);
  if (!pull_.bind(kWakeEndpoint)) {
    YLOG(Error, "Failed to bind the zeromq inproc PULL socket to '{}': {}", kWakeEndpoint,
         zeromq::last_error());
    return false;
  }
  YLOG(Debug, "yent-rpc queue worker initialized");
  YLOG(Debug, "running yent-rpc queue worker thread");
  return true;
}

void Sender::w_done() {
  delivery_.w_report_rest();
  connection_.client().reset();
  // Closing alone frees the name too late for a queue that is made right after this one.
  if (pull_) pull_.unbind(kWakeEndpoint);
  pull_.reset();
  YMessagePool::leave();
  YLOG(Debug, "yent-rpc queue worker finalized");
}

bool Sender::w_wait() {
  // First, so that no wake-up for what is checked below can be discarded.
  discard_wake_ups();
  YTime::Timestamp until = delivery_.has_work() ? next_try_ : connection_.next_ping();
  const bool batching = std::exchange(traffic_flows_, false) || !inbox_.empty();
  if (batching) until = std::min(until, YTime::monotonicClock() + kBatchInterval);
  if (!ring_.request_wake_up(batching ? kBurst : 1) || inbox_.size() >= kBurst || stopping()) until = {};

  if (connection_.client().idle(until)) return true;
  YLOG(Error, "Failed to poll zeromq inproc socket: {}", zeromq::last_error());
  return false;
}

void Sender::w_pass() {
  file_inbox();
  delivery_.w_report_losses(YTime::monotonicClock());
  if (!delivery_.has_work()) {
    connection_.w_maybe_ping();
    return;
  }
  if (YTime::monotonicClock() >= next_try_ && !delivery_.w_process_ready_items()) {
    next_try_ = YTime::monotonicClock() + kRetryInterval;
  }
  connection_.postpone_ping();
  report_held_bytes();
}

void Sender::w_last_pass() {
  file_inbox();
  delivery_.w_process_ready_items();
  connection_.client().flush();
}

YTime::Timestamp Sender::before_wait(YTime::Timestamp deadline) {
  discard_wake_ups();
  do {
    w_drain_input_queue();
  } while (!ring_.request_wake_up(kBurst));
  report_held_bytes();
  return std::min(deadline, stop_deadline_.load());
}

void Sender::w_drain_input_queue() {
  ring_.drain([&](QueuedElement&& element) {
    inbox_.push_back(std::move(element));
    inbox_bytes_ += inbox_.back().bytes();
    traffic_flows_ = true;
  });
}

void Sender::file_inbox() {
  w_drain_input_queue();
  const YTime::Timestamp now = YTime::monotonicClock();
  inbox_bytes_ = 0;
  const YScopeExit empty_inbox([&] { inbox_.clear(); });
  for (QueuedElement& element : inbox_) delivery_.w_handle_element(std::move(element), now);
  delivery_.w_expire_shutdown_elements(now);
  report_held_bytes();
}

void Sender::report_held_bytes() {
  const size_t held = inbox_bytes_ + delivery_.held_bytes();
  ring_.set_held_bytes(held);
  if (held < peak_bytes_ + kBacklogBytes) return;
  peak_bytes_ = held;
  std::vector<char> block;
  block.reserve(kHeapEndBytes);
  heap_end_.swap(block);
}

// The allocator would keep the pages of a backlog for the life of the worker, in every worker of the host.
void Sender::return_memory() {
  if (peak_bytes_ == 0 || delivery_.has_work() || YTime::monotonicClock() < next_return_) return;
  peak_bytes_ = 0;
  next_return_ = YTime::monotonicClock() + kReturnInterval;
  inbox_.shrink_to_fit();
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  heap_end_.shrink_to_fit();
}

void Sender::discard_wake_ups() {
  for (zeromq::msg_t wake_up; pull_.receive(wake_up);) {
  }
}

}  // namespace Tessary::rpc
