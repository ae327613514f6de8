// The sender thread: empties the ring, drives delivery and keeps the connection up.
//
// The request thread makes it and calls stop(); everything else runs on the thread that calls w_run().
#pragma once

#include <atomic>
#include <deque>
#include <vector>

#include "link/tessary_rpc_connection.h"
#include "link/tessary_rpc_ring.h"

namespace Tessary::rpc {

class Sender final : private orvane::transport::Waiter {
 public:
  // Any message to this endpoint wakes the thread.
  static constexpr const char* kWakeEndpoint = "inproc://rpc";

  Sender(const Queue::Options& options, Ring& ring);

  // Returns after stop(), or after a failure that it has logged.
  void w_run() noexcept;

  // Leaves the thread a moment to deliver what it holds. The caller wakes it afterwards.
  void stop();

 private:
  const zeromq::socket& wake_socket() const override { return pull_; }
  YTime::Timestamp before_wait(YTime::Timestamp deadline) override;

  bool w_init();
  void w_done();
  bool w_wait();
  void w_pass();
  void w_last_pass();
  void w_drain_input_queue();
  void file_inbox();
  void report_held_bytes();
  void return_memory();
  void discard_wake_ups();
  bool stopping() const { return stop_deadline_.load() != YTime::Timestamp::max(); }

  zeromq::ctx& context_;
  Ring& ring_;
  std::atomic<YTime::Timestamp> stop_deadline_ = YTime::Timestamp::max();
  zeromq::socket pull_;
  Connection connection_;
  Delivery delivery_{connection_};
  // Drained and not yet filed. The ring is also drained in the middle of a delivery pass, when the daemon
  // keeps us waiting.
  std::deque<QueuedElement> inbox_;
  size_t inbox_bytes_ = 0;
  bool traffic_flows_ = false;
  YTime::Timestamp next_try_{};
  // About the most that was held since memory was last returned, and when that may be done again.
  size_t peak_bytes_ = 0;
  // Allocated at that peak. malloc_trim() leaves the free end of a thread's heap alone, so something must lie
  // behind the backlog.
  std::vector<char> heap_end_;
  YTime::Timestamp next_return_{};
};

}  // namespace Tessary::rpc
