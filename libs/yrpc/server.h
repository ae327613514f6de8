// The daemon's end of the transport, for the stand-in and for tests. It belongs to one thread, which also
// runs its handlers.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "orvane/wire/v1/wire.pb.h"
#include "yrpc/registry.h"
#include "yrpc/status.h"
#include "yrpc/zeromq.h"

namespace orvane::transport {

class Server {
 public:
  using Listener = std::function<void(const wire::v1::RpcRequest&, const zeromq::Frames& attachments)>;

  rpc::Status bind(zeromq::ctx& context, const std::string& endpoint);

  // With a wildcard port resolved.
  std::string endpoint() const { return socket_.last_endpoint(); }

  // `handler` is a Status(const Request&, Response&). A method without one answers kNotImplemented.
  template <typename Request, typename Response, typename Handler>
  void on_call(rpc::Method method, Handler handler) {
    handlers_[method.id] = [handler](const std::string& payload, std::string& reply) mutable -> rpc::Status {
      Request request;
      Response response;
      if (!request.ParseFromString(payload))
        return {rpc::Status::kInvalidArgument, "Failed to parse request"};
      rpc::Status status = handler(request, response);
      if (status.ok()) response.SerializeToString(&reply);
      return status;
    };
  }

  // Receives every one-way message.
  void on_notification(Listener listener) { listener_ = std::move(listener); }

  // Offers a configuration to the clients, present and future. Ids must go up.
  void publish(uint64_t update_id, std::string payload);

  // Handles a run of messages, after waiting for the first until the monotonic `deadline`, or a signal.
  // False when none came.
  bool serve(YTime::Timestamp deadline);

 private:
  using Envelope = wire::v1::Envelope;

  void handle(const std::string& peer, const Envelope& request, const zeromq::Frames& attachments);
  void answer(const wire::v1::RpcRequest& request, wire::v1::RpcResponse& response);
  void subscribe(const std::string& peer);
  bool hint(const std::string& peer);
  void hint_all();

  zeromq::socket socket_;
  std::unordered_map<uint32_t, std::function<rpc::Status(const std::string&, std::string&)>> handlers_;
  Listener listener_;
  uint64_t update_id_ = 0;
  std::string update_;
  std::unordered_set<std::string> subscribers_;
  size_t subscribers_after_sweep_ = 0;
};

}  // namespace orvane::transport
