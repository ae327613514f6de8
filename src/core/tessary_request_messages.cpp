// The four messages that a request sends of itself.

#include "core/collectors/tessary_raw_post_data.h"
#include "core/collectors/tessary_request_headers.h"
#include "core/collectors/tessary_response_body.h"
#include "core/collectors/tessary_response_headers.h"
#include "core/collectors/tessary_super_globals.h"
#include "core/tessary_request.h"
#include "link/tessary_rpc_stubs.h"
#include "ycommon/ylogger.h"

namespace Tessary {

namespace {

using Stub = pb::AsyncPhpServiceStub;

// `what` and `failure` name the message in the log, when there is no queue and when the queue refuses it.
template <typename Message, typename Fill>
bool send(orvane::rpc::Status (Stub::*method)(uint64_t, const Message&) const, uint64_t token,
          std::string_view what, std::string_view failure, Fill&& fill) {
  rpc::Queue* queue = rpc::Queue::instance();
  if (!queue || !queue->usable) {
    YLOG(Warning, "Failed to send {} to Orvane daemon: no yent-rpc queue", what);
    return false;
  }
  // Built only once a usable queue is known, so that a message that cannot go costs no collecting.
  Message message;
  YTime::to_protobuf(YTime::now(), *message.mutable_timestamp());
  fill(message);
  // The method pointer also settles the message type, which the parameter of `fill` has to accept.
  const orvane::rpc::Status status = (Stub(queue).*method)(token, message);
  if (!status.ok()) rpc::Queue::log_unsent(status, "Failed to send {}{}: {}", what, failure, status.message);
  return status.ok();
}

// Gives "Failed to send RINIT to Orvane daemon: ..." in the log; with the empty text that
// send_rshutdown() passes, the line reads "Failed to send RSHUTDOWN: ...".
constexpr std::string_view kToDaemon = " to Orvane daemon";

}  // namespace

// Has nothing to fill in: the token and the timestamp are all it gives. The result becomes
// started_, without which the request details are not sent.
bool Request::send_rinit() {
  return send(&Stub::RequestStart, token, "RINIT", kToDaemon, [](auto&) {});
}

void Request::send_rshutdown() {
  send(&Stub::RequestEnd, token, "RSHUTDOWN", "", [](auto&) {});
}

bool Request::send_rinit_data() {
  const bool sent = send(&Stub::Notify, token, "RINIT DATA", kToDaemon, [this](pb::NotifyRequest& message) {
    pb::RInitData& data = *message.mutable_rinit_data();
    pb::Info& info = *data.mutable_info();
    info.set_pid(YUtils::get_pid());
    *info.mutable_version() = Globals::versions().php;
    info.set_node_name(globals.node_name());

    pb::Request& request = *data.mutable_request();
    request.set_method(method);
    request.set_url(url);
    // A collector that nobody asked for is null, and its field stays unset.
    if (request_headers) request_headers->to_protobuf(*request.mutable_headers());
    if (raw_post_data) raw_post_data->to_protobuf(*request.mutable_post_data());
    if (access_token) request.set_access_token(*access_token);
    if (traceparent) request.set_traceparent(*traceparent);

    // Asks for the bit, not the pointer, because the object may exist for the cookie changes
    // alone.
    if (collectors_.has(Collector::SuperGlobals)) super_globals->to_protobuf(*data.mutable_super_globals());
  });
  // On failure the state stays Asked, so a later send_request_data() tries again; if none
  // succeeds, the response details are not sent either.
  if (sent) details_ = Details::Sent;
  return sent;
}

void Request::send_rshutdown_data() {
  send(&Stub::Notify, token, "RSHUTDOWN DATA", kToDaemon, [this](pb::NotifyRequest& message) {
    pb::RShutdownData& data = *message.mutable_rshutdown_data();
    // rshutdown() has stopped the timer by now, so the features' own end is not counted.
    YTime::to_protobuf(timer.elapsed(), *data.mutable_duration());

    pb::Response& response = *data.mutable_response();
    response.set_status(SG(sapi_headers).http_response_code);
    if (response_headers) response_headers->to_protobuf(*response.mutable_headers());
    if (response_body) response_body->to_protobuf(response, response_headers.get());

    pb::Memory& memory = *data.mutable_memory();
    memory.set_usage(memory_usage());
    memory.set_peak(memory_peak_usage());
    // A setting that cannot be parsed goes out as 0, which keeps it apart from -1 for no limit.
    memory.set_limit(memory_limit().value_or(0));

    if (collectors_.has(Collector::CookieChanges))
      super_globals->changes_to_protobuf(*data.mutable_cookie_changes());
  });
}

}  // namespace Tessary
