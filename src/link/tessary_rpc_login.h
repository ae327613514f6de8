// How every client of the extension introduces itself to the daemon. Any thread may call these.
#pragma once

#include <string>

#include "orvane/rpc/v1/daemon.pb.h"
#include "yrpc/client.h"

namespace Tessary::rpc {

struct Versions {
  orvane::rpc::v1::VersionInfo extension;
  orvane::rpc::v1::VersionInfo php;
};

// Carries only the major, minor and patch numbers.
orvane::rpc::v1::LoginRequest login_request(const Versions& versions);

// For a client of the request thread: the default time limits, and a login that logs nothing.
orvane::transport::ClientConfig blocking_client_config(zeromq::ctx& context, std::string name,
                                                       std::string endpoint, const Versions& versions);

}  // namespace Tessary::rpc
