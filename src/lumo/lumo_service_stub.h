// The daemon's inspector service. Request thread only.
#pragma once

#include "link/tessary_rpc_stubs.h"
#include "orvane/rpc/lumo/v1/lumo.pb.h"

namespace orvane::rpc::lumo::v1 {

class AsyncLumoServiceStub : public AsyncStub {
 public:
  using AsyncStub::AsyncStub;

  Status Notify(uint64_t token, const NotifyRequest& request) const { return send(kNotify, token, request); }
  // For a message that is already encoded as a NotifyRequest.
  Status Notify(uint64_t token, std::string_view serialized) const {
    return send(kNotify, token, serialized);
  }

 private:
  // Package and service, a slash, then the method. Both overloads send under this name, so their
  // payloads must be of the same message type.
  static constexpr Method kNotify = "orvane.rpc.lumo.v1.LumoService/Notify";
};

}  // namespace orvane::rpc::lumo::v1
