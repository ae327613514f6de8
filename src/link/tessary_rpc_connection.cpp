#include "link/tessary_rpc_connection.h"

#include <utility>

#include "ycommon/ylogger.h"
#include "yrpc/stubs.h"

namespace Tessary::rpc {
namespace {

namespace v1 = orvane::rpc::v1;
using orvane::rpc::Status;

constexpr std::chrono::seconds kPingInterval{1};

std::string to_text(const v1::VersionInfo& version) {
  return fmt::format("{}.{}.{}", version.major(), version.minor(), version.patch());
}

}  // namespace

Connection::Connection(const Queue::Options& options, orvane::transport::Waiter& waiter)
    : login_(login_request(options.versions)),
      client_({.context = options.context,
               .name = options.host_name,
               .endpoint = options.endpoint,
               .reply_timeout_ms = 1000,
               .connect_timeout_ms = 100,
               .connect_phase1 = {[this](auto&) { return w_login_cb(); }},
               .connect_phase2 = {[this](auto&) { return w_ready_cb(); }},
               .disconnected = {[this](auto&) { return w_disconnected_cb(); }},
               .update_handler = &update_handler_,
               .waiter = &waiter}) {
  login_.set_node_name(options.node_name);
}

void Connection::get_request_ids(size_t count, std::vector<uint64_t>& ids) {
  warn_once(orvane::rpc::php::v1::PhpServiceStub(client_).GetRequestId(count, ids));
}

Status Connection::notify(QueuedElement& element, uint64_t request_id) {
  return client_.notify({element.method_id, request_id, element.payload}, std::move(element.frames));
}

void Connection::w_maybe_ping() {
  if (YTime::monotonicClock() < next_ping_) return;
  const bool was_ready = ready_;
  Status status = client_.ping();
  if (!was_ready) {
    if (status.ok() && !ready_) {
      YLOG(Debug, "Reconnecting to the Orvane daemon...\n");
      status = w_ping_daemon();
    }
    warn_once(status);
  }
  postpone_ping();
}

void Connection::postpone_ping() {
  next_ping_ = YTime::monotonicClock() + kPingInterval;
}

// Unlike the transport's ping, a call makes the client run the connect hooks again.
Status Connection::w_ping_daemon() {
  YLOG(Trace, "ping daemon");
  v1::PingResponse response;
  return v1::DaemonServiceStub(client_).Ping({}, response);
}

Status Connection::w_login_cb() {
  YLOG(Debug, "logging in to the daemon with version {} and node name '{}'",
       to_text(login_.extension_version()), login_.node_name());
  v1::LoginResponse response;
  Status status = v1::DaemonServiceStub(client_).Login(login_, response);
  if (status.ok()) {
    YLOG(Info, "Connected to the Orvane daemon using yent-rpc API {}; daemon version '{}', system UUID '{}'",
         client_.api_version(), to_text(response.version()), response.system_uuid());
  } else {
    YLOG(Warning, "Failed to login to the Orvane daemon: {}", status.message);
  }
  return status;
}

Status Connection::w_ready_cb() {
  YLOG(Debug, "requesting current CONF ID value from the daemon");
  orvane::rpc::config::v1::GetIdResponse response;
  Status status = orvane::rpc::config::v1::ConfigServiceStub(client_).GetId({}, response);
  if (status.ok()) {
    ready_ = true;
    failure_logged_ = false;
  }
  return status;
}

Status Connection::w_disconnected_cb() {
  if (std::exchange(ready_, false)) {
    failure_logged_ = false;
    YLOG(Warning, "Lost connection to the Orvane daemon");
  }
  return {};
}

void Connection::warn_once(const Status& status) {
  if (status.ok() || std::exchange(failure_logged_, true)) return;
  YLOG(Warning, "Failed to connect to the Orvane daemon: {}", status.message);
}

}  // namespace Tessary::rpc
