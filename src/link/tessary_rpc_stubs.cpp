#include "link/tessary_rpc_stubs.h"

namespace orvane::rpc {

Status AsyncStub::send(Method method, uint64_t token, const google::protobuf::MessageLite& request,
                       zeromq::Frames&& frames) const {
  std::string payload;
  if (Status status = transport::serialize_request(request, payload); !status.ok()) return status;
  return send(method, token, std::move(payload), std::move(frames));
}

Status AsyncStub::send(Method method, uint64_t token, std::string&& payload, zeromq::Frames&& frames) const {
  if (!queue_) return Status::no_client();
  if (method.id == 0) return Status::not_implemented();
  Tessary::rpc::QueuedElement element{method.id, token};
  element.payload = std::move(payload);
  element.frames = std::move(frames);
  return queue_->enqueue(std::move(element));
}

}  // namespace orvane::rpc
