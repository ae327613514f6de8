/*
 * Packs a request into one queue element. The two typed overloads differ only in the writer that
 * they hand to the template, which does the checks, turns a failed allocation into a status and
 * enqueues.
 */
#include "link/tessary_rpc_stubs.h"

#include <climits>
#include <new>
#include <string_view>

namespace orvane::rpc {

template <typename Write>
Status AsyncStub::send(Method method, uint64_t token, zeromq::Frames&& frames, Write write) const {
  if (!queue_) return Status::no_client();
  if (method.id == 0) return Status::not_implemented();
  Tessary::rpc::QueuedElement element{method.id, token};
  try {
    if (!write(element.payload)) return {Status::kInternalError, "Failed to serialize request"};
  } catch (const std::bad_alloc&) {
    return {Status::kInternalError, "Failed to serialize request"};
  }
  // Moved only once the payload is written, so a request that is refused above leaves the frames
  // with the caller.
  element.frames = std::move(frames);
  return queue_->enqueue(std::move(element));
}

Status AsyncStub::send(Method method, uint64_t token, const google::protobuf::MessageLite& request,
                       zeromq::Frames&& frames) const {
  return send(method, token, std::move(frames), [&](Tessary::rpc::Payload& payload) {
    const size_t size = request.ByteSizeLong();
    // A request of 2147483648 bytes is one too large: the answer is false, and send() returns
    // kInternalError.
    if (size > INT_MAX) return false;
    payload.resize(size);
    // Relies on the sizes that ByteSizeLong() has just cached, so that call must come first.
    request.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(payload.data()));
    return true;
  });
}

Status AsyncStub::send(Method method, uint64_t token, std::string_view payload,
                       zeromq::Frames&& frames) const {
  return send(method, token, std::move(frames), [&](Tessary::rpc::Payload& copy) {
    copy.assign(payload);
    return true;
  });
}

}  // namespace orvane::rpc
