// A connection to the daemon, made when an operation needs it and made again after it was lost.
//
// A client belongs to one thread, which also runs its hooks and its update handler. It never sends a message
// twice. In a forked child it leaves the parent's connection alone and makes its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "yrpc/framing.h"
#include "yrpc/registry.h"
#include "yrpc/status.h"
#include "yrpc/update_handler.h"
#include "yrpc/zeromq.h"

namespace orvane::transport {

class Client;

// Lets the thread of a client do other work, and give up early, while the client waits for the daemon.
class Waiter {
 public:
  virtual ~Waiter() = default;

  // Input on this socket interrupts a wait.
  virtual const zeromq::socket& wake_socket() const = 0;

  // Consumes that input. Returns `deadline`, or an earlier one. Must not use the client.
  virtual YTime::Timestamp before_wait(YTime::Timestamp deadline) = 0;
};

struct ClientConfig {
  using Hooks = std::vector<std::function<rpc::Status(Client&)>>;

  zeromq::ctx* context = nullptr;
  std::string name{};
  // tcp:// or ipc://
  std::string endpoint{};
  std::vector<uint32_t> api_versions{rpc::kApiVersion};
  uint32_t reply_timeout_ms = 2000;
  uint32_t connect_timeout_ms = 2000;
  // Run in order on each new connection. After a failure, the next call runs them all again.
  Hooks connect_phase1{};
  Hooks connect_phase2{};
  Hooks disconnected{};
  rpc::UpdateHandler* update_handler = nullptr;
  Waiter* waiter = nullptr;
};

class Client {
 public:
  using Message = google::protobuf::MessageLite;

  explicit Client(ClientConfig config) : config_(std::move(config)) {}

  rpc::Status call(uint32_t method_id, const Message& request, Message& response);
  // Also gives up at the monotonic `deadline`, should that come before the time limits.
  rpc::Status call_until(uint32_t method_id, const Message& request, Message& response,
                         YTime::Timestamp deadline);

  // For connect hooks: a call on the connection as it is.
  rpc::Status pre_call(uint32_t method_id, const Message& request, Message& response);

  // Makes the same call `count` times in one round trip. `on_response` runs whenever `response` is filled.
  rpc::Status call_many(uint32_t method_id, const Message& request, Message& response, size_t count,
                        const std::function<void()>& on_response);

  // Sends one way. Waits for a daemon that is far behind, and answers kBusy if it stays so: the attachments
  // are then untouched, and the caller may try again.
  rpc::Status notify(const OneWay& message, zeromq::Frames&& attachments);

  // Tests the connection, whether or not the daemon has accepted the login.
  rpc::Status ping();

  // Waits until the daemon has taken every one-way message.
  rpc::Status flush();

  // Waits for the monotonic `deadline`, the waiter's socket or the daemon, and handles what the daemon sent.
  // False when polling fails; see zeromq::last_error().
  bool idle(YTime::Timestamp deadline);

  // Closes the connection, without running the hooks.
  void reset();

  // The version agreed with the daemon; 0 before the first connection.
  uint32_t api_version() const { return api_version_; }
  const ClientConfig& config() const { return config_; }

 private:
  using Envelope = wire::v1::Envelope;

  enum class State { Disconnected, Greeted, InHooks, Ready };

  rpc::Status open();
  rpc::Status greet();
  rpc::Status run_connect_hooks();
  rpc::Status make_ready();
  rpc::Status exchange(uint32_t method_id, const Message& request, Message& response, size_t count,
                       const std::function<void()>& on_response);
  rpc::Status round_trip(Envelope& request, Envelope::KindCase reply_kind);
  rpc::Status send(const Envelope& envelope, zeromq::Frames&& attachments = {});
  rpc::Status await(uint64_t sequence, Envelope::KindCase kind);
  rpc::Status receive(uint64_t sequence, bool& found);
  void catch_up();
  void request_updates();
  bool poll(YTime::Timestamp deadline) const;
  rpc::Status time_out();
  rpc::Status fail(std::string reason);
  void mark_disconnected();

  ClientConfig config_;
  // Has input once the connection is refused or lost. Declared first, to be closed last.
  zeromq::socket events_;
  zeromq::socket socket_;
  State state_ = State::Disconnected;
  uint32_t api_version_ = 0;
  uint64_t sequence_ = 0;
  Envelope incoming_;
  std::optional<rpc::UpdateHandler::Hint> wanted_update_;
  // Of the one-way messages sent since the last reply, which ZeroMQ may still be holding.
  size_t unconfirmed_bytes_ = 0;
  int timeouts_in_a_row_ = 0;
  // Of the call under way.
  YTime::Timestamp deadline_ = YTime::Timestamp::max();
};

}  // namespace orvane::transport
