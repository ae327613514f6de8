// A daemon on a thread of the test, which records what it receives and can be frozen.
#pragma once

#include <atomic>

#include "support/helpers.h"
#include "yrpc/server.h"
#include "yrpc/stubs.h"

namespace support {

// Terminated at the end of its scope; declare it before whatever holds a socket.
struct Context : zeromq::ctx {
  // A context that cannot be created is recorded as a test failure, but the constructor still
  // returns.
  Context() { EXPECT_TRUE(create()); }
  ~Context() { terminate(); }
};

// The constructor starts a thread that loops in short turns, and between turns it looks at the
// flags for stopping and freezing. Handlers run on that thread, so what the test reads at the same
// time is either atomic or guarded by mutex_.
class FakeDaemon {
 public:
  struct Notification {
    uint32_t method_id;
    uint64_t request_id;
    std::string payload;
    std::vector<std::string> attachments;
  };

  explicit FakeDaemon(const std::string& endpoint) {
    EXPECT_TRUE(server_.bind(context_, endpoint).ok());
    // Handlers are registered before the thread starts, so nothing is being served while they are
    // added.
    add_handlers();
    thread_ = std::thread([this] {
      while (!stop_) {
        // is_frozen_ becomes true only after the last serve() has returned, and from then on the
        // thread sleeps without touching server_.
        if (is_frozen_ = freeze_.load(); is_frozen_) {
          std::this_thread::sleep_for(1ms);
        } else {
          // The near deadline brings the loop back to its flags even when no request arrives.
          server_.serve(YTime::monotonicClock() + 5ms);
        }
      }
    });
  }

  ~FakeDaemon() {
    // The loop tests stop_ whether frozen or not, so the join ends in both states, and it comes
    // before the members the thread uses are destroyed.
    stop_ = true;
    thread_.join();
  }

  void set_frozen(bool frozen) {
    freeze_ = frozen;
    // Waiting for the thread's answer is what lets the caller use server() after set_frozen(true).
    EXPECT_TRUE(eventually([&] { return is_frozen_ == frozen; }));
  }

  // While it is frozen, the test may use the server.
  orvane::transport::Server& server() { return server_; }

  size_t count() const {
    const std::lock_guard lock(mutex_);
    return notifications_.size();
  }

  std::vector<Notification> notifications() const {
    // The result is a copy, so it can be read after the lock is gone while more notifications
    // arrive.
    const std::lock_guard lock(mutex_);
    return notifications_;
  }

  // Refused logins count too, since the handler increments this before it looks at refuse_logins.
  std::atomic<int> logins = 0;
  std::atomic<bool> refuse_logins = false;
  // GetId answers with the number of such calls so far.
  std::atomic<uint64_t> id_calls = 0;

 private:
  void add_handlers() {
    using namespace orvane::rpc;
    server_.on_call<v1::LoginRequest, v1::LoginResponse>(
        "orvane.rpc.v1.DaemonService/Login", [&](auto&, auto&) {
          ++logins;
          return refuse_logins ? Status{42, "not now"} : Status();
        });
    server_.on_call<config::v1::GetIdRequest, config::v1::GetIdResponse>(
        "orvane.rpc.config.v1.ConfigService/GetId", [&](auto&, auto& response) {
          response.set_id(++id_calls);
          return Status();
        });
    server_.on_call<php::v1::GetRequestIdRequest, php::v1::GetRequestIdResponse>(
        "orvane.rpc.php.v1.PhpService/GetRequestId", [next = 1001](auto&, auto& response) mutable {
          response.mutable_request_id()->set_id(next++);
          return Status();
        });
    server_.on_notification([&](const auto& request, const zeromq::Frames& frames) {
      const std::lock_guard lock(mutex_);
      notifications_.push_back({request.method_id(), request.request_id(), request.payload(), {}});
      // The bytes of each frame are copied into a string, so the record does not depend on the
      // frames' lifetime.
      for (const auto& frame : frames) notifications_.back().attachments.emplace_back(frame.view());
    });
  }

  // Members are destroyed in reverse order, so the server bound in this context goes before the
  // context terminates.
  Context context_;
  orvane::transport::Server server_;
  mutable std::mutex mutex_;
  std::vector<Notification> notifications_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> freeze_ = false;
  std::atomic<bool> is_frozen_ = false;
  std::thread thread_;
};

}  // namespace support
