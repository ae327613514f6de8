#include "lumo/lumo_request.h"

#include "core/collectors/tessary_request_headers.h"
#include "core/collectors/tessary_super_globals.h"
#include "core/tessary_settings.h"
#include "lumo/lumo_service_stub.h"
#include "ycommon/ylogger.h"

using Tessary::Collector;
using Tessary::settings;
using Tessary::SuperGlobals;

LumoRequest::LumoRequest(Tessary::Request& owner) : request(owner) {}

LumoRequest::~LumoRequest() = default;

void LumoRequest::rinit() {
  active = access_.rinit();
  if (!active || !request.tracing_enabled) return;
  request.access_token = access_.token().text();

  if (Tessary::RequestHeaders::find("lumo-disable") == "1") {
    YLOG(Debug, "lumo-disable request header detected");
    return;
  }
  YLOG(Info, "Lumo enabled");
  start_collectors();
  access_.set_cookie();
  request.send_request_data();
}

void LumoRequest::start_collectors() {
  const bool is_get = request.method == "GET";
  Tessary::Collectors wanted = {Collector::RequestHeaders, Collector::SuperGlobals, Collector::CookieChanges,
                                Collector::ResponseHeaders};
  if (!is_get) wanted |= Collector::RawPostData;
  if (settings.lumo.collect_raw_output) wanted |= Collector::ResponseBody;
  request.init_collectors(wanted);
  request.super_globals->selection |= is_get ? SuperGlobals::kAll & ~SuperGlobals::kPost : SuperGlobals::kAll;
}

void LumoRequest::rshutdown() {
  if (!active || !request.tracing_enabled) return;
}

void LumoRequest::notify(std::string_view kind, orvane::rpc::lumo::v1::NotifyRequest& message) const {
  Tessary::rpc::Queue* queue = Tessary::rpc::Queue::instance();
  if (!queue || !queue->usable) {
    YLOG(Warning, "Failed to send {}: no yent-rpc queue", kind);
    return;
  }
  YTime::to_protobuf(YTime::now(), *message.mutable_timestamp());
  const auto status = orvane::rpc::lumo::v1::AsyncLumoServiceStub(queue).Notify(request.token, message);
  if (!status.ok()) YLOG(Warning, "Failed to send {}: {}", kind, status.message);
}
