// The daemon's one-way methods, with their types. A stub costs nothing to make, and hands its messages to the
// sender queue. It never throws and never logs. Request thread only.
#pragma once

#include <string_view>

#include "link/tessary_rpc_queue.h"
#include "orvane/rpc/php/v1/php.pb.h"

namespace orvane::rpc {

// The base of each service's stub.
class AsyncStub {
 public:
  // Without a queue, every method fails.
  explicit AsyncStub(Tessary::rpc::Queue* queue) : queue_(queue) {}

 protected:
  // No frame may be larger than transport::kMaxFrameSize.
  Status send(Method method, uint64_t token, const google::protobuf::MessageLite& request,
              zeromq::Frames&& frames = {}) const;
  // For a request that is serialised already.
  Status send(Method method, uint64_t token, std::string_view payload, zeromq::Frames&& frames = {}) const;

 private:
  // `write` fills the payload, and answers false for a request that is too large.
  template <typename Write>
  Status send(Method method, uint64_t token, zeromq::Frames&& frames, Write write) const;

  Tessary::rpc::Queue* queue_;
};

namespace php::v1 {

class AsyncPhpServiceStub : public AsyncStub {
 public:
  using AsyncStub::AsyncStub;

  Status RequestStart(uint64_t token, const RequestStartRequest& request) const {
    return send("orvane.rpc.php.v1.PhpService/RequestStart", token, request);
  }
  Status Notify(uint64_t token, const NotifyRequest& request) const {
    return send("orvane.rpc.php.v1.PhpService/Notify", token, request);
  }
  Status RequestEnd(uint64_t token, const RequestEndRequest& request) const {
    return send("orvane.rpc.php.v1.PhpService/RequestEnd", token, request);
  }
};

}  // namespace php::v1

}  // namespace orvane::rpc
