#include "yrpc/client.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "ycommon/yscope.h"
#include "yrpc/framing.h"

namespace orvane::transport {
namespace {

using rpc::Status;

// ZeroMQ's own limit counts messages of any size and refuses the rest, so this window takes its place.
constexpr size_t kWindowBytes = 8 << 20;
constexpr size_t kMessageOverhead = 256;

// How long a silent daemon keeps a connection that still holds one-way messages.
constexpr int kMaxTimeoutsInARow = 10;

// Days. A socket that reconnected by itself would reach a daemon that has seen no login. Turning that off
// outright would also turn off the event that reports a refused connection.
constexpr int kNeverReconnectMs = 1 << 29;

// A daemon that never stops talking must not keep us from our deadlines.
constexpr int kMaxMessagesAtOnce = 1024;

constexpr const char* kGarbage = "Malformed message from the daemon";

bool is_supported(const std::string& endpoint) {
  return (endpoint.starts_with("tcp://") || endpoint.starts_with("ipc://")) &&
         endpoint.find('\0') == std::string::npos;
}

Status serialize_request(const google::protobuf::MessageLite& request, std::string& bytes) {
  try {
    if (request.SerializeToString(&bytes)) return {};
  } catch (const std::bad_alloc&) {
  }
  return {Status::kInternalError, "Failed to serialize request"};
}

}  // namespace

Status Client::call(uint32_t method_id, const Message& request, Message& response) {
  return call_many(method_id, request, response, 1, [] {});
}

Status Client::call_until(uint32_t method_id, const Message& request, Message& response,
                          YTime::Timestamp deadline) {
  deadline_ = deadline;
  const YScopeExit restore([&] { deadline_ = YTime::Timestamp::max(); });
  return call(method_id, request, response);
}

Status Client::pre_call(uint32_t method_id, const Message& request, Message& response) {
  if (method_id == 0) return Status::not_implemented();
  return exchange(method_id, request, response, 1, [] {});
}

Status Client::call_many(uint32_t method_id, const Message& request, Message& response, size_t count,
                         const std::function<void()>& on_response) {
  if (method_id == 0) return Status::not_implemented();
  if (state_ != State::InHooks) {
    catch_up();
    if (Status status = make_ready(); !status.ok()) return status;
  }
  return exchange(method_id, request, response, count, on_response);
}

Status Client::notify(const OneWay& message, zeromq::Frames&& attachments) {
  size_t bytes = kMessageOverhead + message.payload.size();
  for (const zeromq::msg_t& frame : attachments) {
    if (frame.size() > kMaxFrameSize) return {Status::kInvalidArgument, "Frame is too large"};
    bytes += frame.size();
  }
  Status status = make_ready();
  if (status.ok() && unconfirmed_bytes_ >= kWindowBytes) status = ping();
  if (status.code == Status::kNetworkError && socket_) status.code = Status::kBusy;
  if (!status.ok()) return status;
  unconfirmed_bytes_ += bytes;
  if (send_one_way(socket_, message, std::move(attachments))) return {};
  return fail("Failed to send: " + zeromq::last_error());
}

Status Client::ping() {
  catch_up();
  if (state_ == State::Disconnected) {
    Status status = make_ready();
    if (state_ == State::Disconnected) return status;
  }
  Envelope request;
  request.mutable_ping();
  return round_trip(request, Envelope::kPong);
}

Status Client::flush() {
  return unconfirmed_bytes_ > 0 ? ping() : Status();
}

bool Client::idle(YTime::Timestamp deadline) {
  if (!poll(deadline)) return false;
  catch_up();
  return true;
}

void Client::reset() {
  socket_.reset();
  events_.reset();
  state_ = State::Disconnected;
  unconfirmed_bytes_ = 0;
  timeouts_in_a_row_ = 0;
}

Status Client::open() {
  reset();
  if (!config_.context || !*config_.context) return Status::no_client();
  if (!is_supported(config_.endpoint)) return fail(fmt::format("Invalid endpoint '{}'", config_.endpoint));
  const int connect_timeout = static_cast<int>(std::min<uint32_t>(config_.connect_timeout_ms, INT_MAX));
  const bool opened =
      socket_.open(*config_.context, ZMQ_DEALER) && socket_.set(ZMQ_SNDHWM, 0) &&
      socket_.set(ZMQ_MAXMSGSIZE, int64_t{kMaxFrameSize}) &&
      socket_.set(ZMQ_RECONNECT_IVL, kNeverReconnectMs) &&
      socket_.set(ZMQ_CONNECT_TIMEOUT, connect_timeout) &&
      socket_.set<int>(ZMQ_IPV6, config_.endpoint.starts_with("tcp://[")) &&
      socket_.monitor(*config_.context, ZMQ_EVENT_CONNECT_RETRIED | ZMQ_EVENT_DISCONNECTED, events_) &&
      socket_.connect(config_.endpoint);
  if (opened) return {};
  const std::string reason = zeromq::last_error();
  return fail(fmt::format("Cannot connect to {}: {}", config_.endpoint, reason));
}

Status Client::greet() {
  if (!socket_) {
    if (Status status = open(); !status.ok()) return status;
  }
  wanted_update_.reset();
  if (config_.update_handler) config_.update_handler->reset_connection();

  Envelope request;
  wire::v1::Hello& hello = *request.mutable_hello();
  hello.set_name(config_.name);
  hello.mutable_api_versions()->Add(config_.api_versions.begin(), config_.api_versions.end());
  hello.set_wants_updates(config_.update_handler != nullptr);
  if (Status status = round_trip(request, Envelope::kWelcome); !status.ok()) return status;

  const uint32_t version = incoming_.welcome().api_version();
  if (std::ranges::count(config_.api_versions, version) == 0) {
    return fail("The daemon speaks none of our API versions");
  }
  api_version_ = version;
  state_ = State::Greeted;
  return {};
}

Status Client::run_connect_hooks() {
  state_ = State::InHooks;
  const YScopeExit leave([&] {
    if (state_ == State::InHooks) state_ = State::Greeted;
  });
  for (const ClientConfig::Hooks* phase : {&config_.connect_phase1, &config_.connect_phase2}) {
    for (const auto& hook : *phase) {
      if (Status status = hook(*this); !status.ok()) return status;
    }
  }
  if (state_ != State::InHooks) return fail("Connection lost during login");
  state_ = State::Ready;
  request_updates();
  return {};
}

Status Client::make_ready() {
  if (state_ == State::Disconnected || !socket_) {
    if (Status status = greet(); !status.ok()) return status;
  }
  return state_ == State::Greeted ? run_connect_hooks() : Status();
}

Status Client::exchange(uint32_t method_id, const Message& request, Message& response, size_t count,
                        const std::function<void()>& on_response) {
  Envelope envelope;
  wire::v1::RpcRequest& rpc_request = *envelope.mutable_rpc_request();
  rpc_request.set_method_id(method_id);
  if (Status status = serialize_request(request, *rpc_request.mutable_payload()); !status.ok()) return status;

  const uint64_t first = sequence_ + 1;
  for (size_t i = 0; i < count; ++i) {
    envelope.set_sequence(++sequence_);
    if (Status status = send(envelope); !status.ok()) return status;
  }
  for (size_t i = 0; i < count; ++i) {
    if (Status status = await(first + i, Envelope::kRpcResponse); !status.ok()) return status;
    const wire::v1::RpcResponse& reply = incoming_.rpc_response();
    if (reply.code() != Status::kOk) return {reply.code(), reply.message()};
    if (!response.ParseFromString(reply.payload()))
      return {Status::kInternalError, "Failed to parse response"};
    on_response();
  }
  return {};
}

Status Client::round_trip(Envelope& request, Envelope::KindCase reply_kind) {
  request.set_sequence(++sequence_);
  Status status = send(request);
  return status.ok() ? await(request.sequence(), reply_kind) : status;
}

Status Client::send(const Envelope& envelope, zeromq::Frames&& attachments) {
  if (!socket_) return fail("Not connected");
  if (send_envelope(socket_, envelope, std::move(attachments))) return {};
  return fail("Failed to send: " + zeromq::last_error());
}

// Leaves the reply in `incoming_`.
Status Client::await(uint64_t sequence, Envelope::KindCase kind) {
  YTime::Timestamp deadline{};
  for (bool found = false;;) {
    if (Status status = receive(sequence, found); !status.ok()) return status;
    if (found) break;
    const YTime::Timestamp now = YTime::monotonicClock();
    if (deadline == YTime::Timestamp()) {
      deadline = std::min(now + std::chrono::milliseconds(config_.reply_timeout_ms), deadline_);
    }
    if (config_.waiter) deadline = config_.waiter->before_wait(deadline);
    if (now >= deadline) return time_out();
    if (!poll(deadline)) return fail("Failed to poll: " + zeromq::last_error());
  }
  if (incoming_.kind_case() != kind) return fail(kGarbage);
  unconfirmed_bytes_ = 0;
  timeouts_in_a_row_ = 0;
  return {};
}

// Handles what has come, up to the reply to `sequence`. Any other reply is to a call that has given up.
Status Client::receive(uint64_t sequence, bool& found) {
  zeromq::Frames attachments;
  for (int i = 0; i < kMaxMessagesAtOnce && socket_; ++i) {
    const Received received = receive_envelope(socket_, incoming_, attachments);
    if (received == Received::Nothing) break;
    if (received == Received::Garbage) return fail(kGarbage);
    found = sequence != 0 && incoming_.sequence() == sequence;
    if (found) return {};
    if (!config_.update_handler) continue;

    if (incoming_.has_update_batch()) config_.update_handler->handle_update(incoming_.update_batch());
    rpc::UpdateHandler::Hint wanted;
    if (incoming_.has_update_hint() && config_.update_handler->update_hint(incoming_.update_hint(), wanted)) {
      if (!wanted_update_) wanted_update_ = wanted;
      request_updates();
    }
  }
  if (zeromq::msg_t event; socket_ && !events_.receive(event)) return {};
  const char* what = state_ == State::Disconnected ? "Cannot connect to" : "Lost the connection to";
  return fail(fmt::format("{} {}", what, config_.endpoint));
}

// Finds out before a call is sent, rather than by its failure, that the connection is gone or is the
// parent's.
void Client::catch_up() {
  bool found = false;
  if (socket_) {
    receive(0, found);
  } else {
    reset();
  }
}

void Client::request_updates() {
  if (!wanted_update_ || state_ != State::Ready) return;
  Envelope request;
  request.mutable_update_request()->set_previous_update_id(wanted_update_->previous_update_id);
  request.mutable_update_request()->set_flags(wanted_update_->flags);
  wanted_update_.reset();
  send(request);
}

bool Client::poll(YTime::Timestamp deadline) const {
  const zeromq::socket* wake = config_.waiter ? &config_.waiter->wake_socket() : nullptr;
  return zeromq::socket::poll({&socket_, &events_, wake}, deadline);
}

// Closing would drop the one-way messages that a daemon which is only slow can still take.
Status Client::time_out() {
  std::string reason = fmt::format("Timed out waiting for {}", config_.endpoint);
  if (unconfirmed_bytes_ == 0 || ++timeouts_in_a_row_ >= kMaxTimeoutsInARow) return fail(std::move(reason));
  mark_disconnected();
  return {Status::kNetworkError, std::move(reason)};
}

Status Client::fail(std::string reason) {
  mark_disconnected();
  reset();
  return {Status::kNetworkError, std::move(reason)};
}

void Client::mark_disconnected() {
  if (std::exchange(state_, State::Disconnected) == State::Disconnected) return;
  for (const auto& hook : config_.disconnected) hook(*this);
}

}  // namespace orvane::transport
