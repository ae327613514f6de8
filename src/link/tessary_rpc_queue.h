// Carries one-way messages to the daemon without ever making the request thread wait for it. One per process,
// with a sender thread of its own. Request thread only.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "link/tessary_rpc_login.h"
#include "link/tessary_rpc_losses.h"
#include "link/tessary_rpc_ring.h"
#include "ycommon/ylogger.h"
#include "yrpc/status.h"
#include "yrpc/zeromq.h"

namespace Tessary::rpc {

class Sender;

class Queue {
 public:
  struct Options {
    // Must outlive the queue, and so must the configuration store.
    zeromq::ctx* context = nullptr;
    std::string endpoint{};
    std::string host_name{};
    std::string node_name{};
    Versions versions{};
  };

  // Null before ensure_instance(), also in a forked child: it has no sender thread.
  static Queue* instance();

  // Never null. A queue whose set-up failed is kept, and is not `usable`.
  static Queue* ensure_instance(const Options& options);

  // Gives the sender thread at most 500 ms to deliver what it holds.
  static void destroy_instance();

  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;
  ~Queue();

  // Answers kBusy when the ring is full, or when too many bytes wait for the daemon.
  orvane::rpc::Status enqueue(QueuedElement&& element);

  // Lets a feature with more messages than it needs to send leave room for others, and not build them at all.
  bool nearly_full() const { return ring_.nearly_full(); }

  // Logs the warning for a message that did not reach the queue. One that found no room, refused here or shed
  // by a feature for want of it, is logged only as the first of its kind in an outage, and then by number.
  template <typename... Args>
  static void log_unsent(const orvane::rpc::Status& status, fmt::format_string<Args...> format,
                         Args&&... args) {
    if (!YLogger::enabled(YLogger::Level::Warning)) return;
    Queue* queue = instance();
    if (status.code != orvane::rpc::Status::kBusy || !queue) {
      YLOG(Warning, format, std::forward<Args>(args)...);
      return;
    }
    queue->refusals_.lost(fmt::format(format, std::forward<Args>(args)...), YTime::monotonicClock());
  }

  // At the end of each request: logs the numbers of losses that are due.
  void report_losses() {
    if (refusals_.pending()) refusals_.report(YTime::monotonicClock());
  }

  bool usable = false;
  std::atomic<uint64_t> next_token = 1;

 private:
  explicit Queue(const Options& options);

  bool init(const Options& options);
  bool wake_sender();

  zeromq::socket push_;
  std::unique_ptr<Sender> sender_;
  std::thread thread_;
  Ring ring_;
  Refusals refusals_;
};

}  // namespace Tessary::rpc
