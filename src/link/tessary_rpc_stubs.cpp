#include "link/tessary_rpc_stubs.h"

namespace orvane::rpc {

Status AsyncStub::send(Method method, uint64_t token, const google::protobuf::MessageLite& request,
                       zeromq::Frames&& frames) const {
  if (!queue_) return Status::no_client();
  if (method.id == 0) return Status::not_implemented();
  Tessary::rpc::QueuedElement element{method.id, token};
  if (Status status = transport::serialize_request(request, element.payload); !status.ok()) return status;
  element.frames = std::move(frames);
  return queue_->enqueue(std::move(element));
}

}  // namespace orvane::rpc
