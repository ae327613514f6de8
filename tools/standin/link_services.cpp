#include "standin/link_services.h"

#include <fmt/format.h>

#include <random>

#include "orvane/rpc/php/v1/php.pb.h"
#include "orvane/rpc/v1/daemon.pb.h"

namespace standin {
namespace {

namespace v1 = orvane::rpc::v1;
namespace config = orvane::rpc::config::v1;
namespace php = orvane::rpc::php::v1;
using orvane::rpc::Status;

std::string random_uuid() {
  std::random_device random;
  return fmt::format("{:08x}-{:04x}-4{:03x}-8{:03x}-{:04x}{:08x}", random(), random() & 0xffff,
                     random() & 0xfff, random() & 0xfff, random() & 0xffff, random());
}

}  // namespace

// Microseconds: more than we can give out, and still exact for JSON readers that only have doubles.
uint64_t first_unused_request_id() {
  return std::chrono::floor<std::chrono::microseconds>(YTime::now()).count();
}

void add_link_services(orvane::transport::Server& server, const Configuration& configuration,
                       uint64_t first_request_id) {
  const std::string uuid = random_uuid();

  server.on_call<v1::LoginRequest, v1::LoginResponse>(
      "orvane.rpc.v1.DaemonService/Login", [uuid](const auto&, auto& response) {
        v1::VersionInfo& version = *response.mutable_version();
        version.set_major(STANDIN_MAJOR);
        version.set_minor(STANDIN_MINOR);
        version.set_patch(STANDIN_PATCH);
        version.set_text("stand-in");
        version.set_api(orvane::rpc::kApiVersion);
        response.set_system_uuid(uuid);
        return Status();
      });
  server.on_call<v1::PingRequest, v1::PingResponse>("orvane.rpc.v1.DaemonService/Ping",
                                                    [](const auto&, auto&) { return Status(); });
  server.on_call<config::GetUuidRequest, config::GetUuidResponse>(
      "orvane.rpc.config.v1.ConfigService/GetUuid", [uuid](const auto&, auto& response) {
        response.set_uuid(uuid);
        return Status();
      });
  server.on_call<config::GetIdRequest, config::GetIdResponse>("orvane.rpc.config.v1.ConfigService/GetId",
                                                              [&configuration](const auto&, auto& response) {
                                                                response.set_id(configuration.values().id());
                                                                return Status();
                                                              });
  server.on_call<php::GetRequestIdRequest, php::GetRequestIdResponse>(
      "orvane.rpc.php.v1.PhpService/GetRequestId",
      [next = first_request_id](const auto&, auto& response) mutable {
        response.mutable_request_id()->set_id(next++);
        return Status();
      });
}

}  // namespace standin
