/*
 * Builds the login message from two version records, and a client configuration whose first
 * connect phase sends that message.
 */
#include "link/tessary_rpc_login.h"

#include "yrpc/stubs.h"

namespace Tessary::rpc {

namespace v1 = orvane::rpc::v1;

v1::LoginRequest login_request(const Versions& versions) {
  const auto copy_numbers = [](const v1::VersionInfo& from, v1::VersionInfo& to) {
    to.set_major(from.major());
    to.set_minor(from.minor());
    to.set_patch(from.patch());
  };
  v1::LoginRequest request;
  copy_numbers(versions.extension, *request.mutable_extension_version());
  copy_numbers(versions.php, *request.mutable_php_version());
  return request;
}

orvane::transport::ClientConfig blocking_client_config(zeromq::ctx& context, std::string name,
                                                       std::string endpoint, const Versions& versions) {
  // The request is built once and stored in the callback, which therefore does not depend on
  // `versions` living on. The response is discarded; only the status tells whether the login
  // succeeded.
  auto login_on_connect = [request = login_request(versions)](orvane::transport::Client& client) {
    v1::LoginResponse response;
    return v1::DaemonServiceStub(client).Login(request, response);
  };
  // Only the context's address is stored, so the context must outlive its use through this
  // configuration.
  return {.context = &context,
          .name = std::move(name),
          .endpoint = std::move(endpoint),
          .connect_phase1 = {std::move(login_on_connect)}};
}

}  // namespace Tessary::rpc
