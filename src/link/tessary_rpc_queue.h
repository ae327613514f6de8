// Carries one-way messages to the daemon without ever making the request thread wait for it. One per process,
// with a sender thread of its own. Request thread only.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "link/tessary_rpc_login.h"
#include "link/tessary_rpc_ring.h"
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
};

}  // namespace Tessary::rpc
