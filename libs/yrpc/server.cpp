#include "yrpc/server.h"

#include <algorithm>
#include <cerrno>

#include "yrpc/framing.h"
#include "yrpc/update_handler.h"

namespace orvane::transport {
namespace {

constexpr int kMaxMessagesAtOnce = 1024;
constexpr int kBacklog = 1024;
constexpr size_t kSweepSlack = 256;

}  // namespace

rpc::Status Server::bind(zeromq::ctx& context, const std::string& endpoint) {
  const bool bound = socket_.open(context, ZMQ_ROUTER) && socket_.set(ZMQ_ROUTER_MANDATORY, 1) &&
                     socket_.set(ZMQ_MAXMSGSIZE, int64_t{kMaxFrameSize}) &&
                     socket_.set(ZMQ_BACKLOG, kBacklog) &&
                     socket_.set<int>(ZMQ_IPV6, endpoint.starts_with("tcp://[")) && socket_.bind(endpoint);
  return bound ? rpc::Status() : rpc::Status{rpc::Status::kNetworkError, zeromq::last_error()};
}

void Server::publish(uint64_t update_id, std::string payload) {
  update_id_ = update_id;
  update_ = std::move(payload);
  hint_all();
}

bool Server::serve(YTime::Timestamp deadline) {
  zeromq::socket::poll({&socket_}, deadline);
  std::string peer;
  Envelope request;
  zeromq::Frames attachments;
  for (int i = 0; i < kMaxMessagesAtOnce; ++i) {
    const Received received = receive_envelope(socket_, request, attachments, &peer);
    if (received == Received::Nothing) return i > 0;
    if (received == Received::Envelope) handle(peer, request, attachments);
  }
  return true;
}

void Server::handle(const std::string& peer, const Envelope& request, const zeromq::Frames& attachments) {
  Envelope reply;
  reply.set_sequence(request.sequence());
  switch (request.kind_case()) {
    case Envelope::kHello: {
      const bool shared = std::ranges::count(request.hello().api_versions(), rpc::kApiVersion) > 0;
      reply.mutable_welcome()->set_api_version(shared ? rpc::kApiVersion : 0);
      break;
    }
    case Envelope::kPing:
      reply.mutable_pong();
      break;
    case Envelope::kUpdateRequest:
      reply.mutable_update_batch()->add_updates()->set_payload(update_);
      break;
    case Envelope::kRpcRequest:
      if (request.rpc_request().one_way() != 0) {
        if (listener_) listener_(request.rpc_request(), attachments);
        return;
      }
      answer(request.rpc_request(), *reply.mutable_rpc_response());
      break;
    default:
      return;
  }
  send_envelope(socket_, reply, {}, peer);
  if (request.hello().wants_updates()) subscribe(peer);
}

void Server::answer(const wire::v1::RpcRequest& request, wire::v1::RpcResponse& response) {
  const auto handler = handlers_.find(request.method_id());
  const rpc::Status status = handler == handlers_.end()
                                 ? rpc::Status::not_implemented()
                                 : handler->second(request.payload(), *response.mutable_payload());
  response.set_code(status.code);
  if (!status.ok()) response.set_message(status.message);
}

void Server::subscribe(const std::string& peer) {
  // Only a failed send tells that a peer has gone, and a repeated hint does no harm.
  if (subscribers_.size() > 2 * subscribers_after_sweep_ + kSweepSlack) hint_all();
  if (hint(peer)) subscribers_.insert(peer);
}

// False when the peer has gone.
bool Server::hint(const std::string& peer) {
  Envelope envelope;
  envelope.mutable_update_hint()->set_update_id(update_id_);
  envelope.mutable_update_hint()->set_flags(rpc::UpdateHandler::kConfigChanged);
  return send_envelope(socket_, envelope, {}, peer) || zmq_errno() != EHOSTUNREACH;
}

void Server::hint_all() {
  std::erase_if(subscribers_, [&](const std::string& peer) { return !hint(peer); });
  subscribers_after_sweep_ = subscribers_.size();
}

}  // namespace orvane::transport
