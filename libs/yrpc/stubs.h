// The daemon's blocking methods, with their types. A stub costs nothing to make and runs on its client's
// thread. It never logs.
#pragma once

#include "orvane/rpc/config/v1/config.pb.h"
#include "orvane/rpc/php/v1/php.pb.h"
#include "orvane/rpc/v1/daemon.pb.h"
#include "yrpc/client.h"

namespace orvane::rpc {

class Stub {
 public:
  explicit Stub(transport::Client& client) : client_(client) {}

 protected:
  Status call(Method method, const transport::Client::Message& request,
              transport::Client::Message& response) const {
    return client_.call(method.id, request, response);
  }

  transport::Client& client_;
};

namespace v1 {

class DaemonServiceStub : public Stub {
 public:
  using Stub::Stub;

  // Only for connect hooks.
  Status Login(const LoginRequest& request, LoginResponse& response) const {
    return client_.pre_call(Method("orvane.rpc.v1.DaemonService/Login").id, request, response);
  }
  Status Ping(const PingRequest& request, PingResponse& response) const {
    return call("orvane.rpc.v1.DaemonService/Ping", request, response);
  }
};

}  // namespace v1

namespace config::v1 {

class ConfigServiceStub : public Stub {
 public:
  using Stub::Stub;

  Status GetUuid(const GetUuidRequest& request, GetUuidResponse& response) const {
    return call("orvane.rpc.config.v1.ConfigService/GetUuid", request, response);
  }
  Status GetId(const GetIdRequest& request, GetIdResponse& response) const {
    return call("orvane.rpc.config.v1.ConfigService/GetId", request, response);
  }
};

}  // namespace config::v1

namespace php::v1 {

class PhpServiceStub : public Stub {
 public:
  using Stub::Stub;

  // `count` calls in one round trip. Appends the ids that came, also when a later call fails.
  Status GetRequestId(size_t count, std::vector<uint64_t>& ids) const {
    GetRequestIdResponse response;
    return client_.call_many(Method("orvane.rpc.php.v1.PhpService/GetRequestId").id, GetRequestIdRequest(),
                             response, count, [&] { ids.push_back(response.request_id().id()); });
  }
};

}  // namespace php::v1

}  // namespace orvane::rpc
