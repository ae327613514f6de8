/*
 * Takes the inspector through one request. rinit() settles admission, then starts the collectors,
 * hooks into calls and loads the plugin files. The hooks record each selected function and pass
 * user calls to the dispatcher if a plugin manager exists. rshutdown() destroys the plugins before
 * it reports the functions, and reports leave through notify().
 */
#include "lumo/lumo_request.h"

#include "core/collectors/tessary_request_headers.h"
#include "core/collectors/tessary_response_body.h"
#include "core/collectors/tessary_super_globals.h"
#include "core/php/tessary_guard.h"
#include "core/tessary_settings.h"
#include "lumo/lumo_plugin_class.h"
#include "lumo/lumo_plugin_manager.h"
#include "lumo/lumo_service_stub.h"
#include "lumo/lumo_traced_function.h"
#include "lumo/sql/lumo_sql_queries.h"
#include "ycommon/ylogger.h"

using Tessary::Collector;
using Tessary::settings;
using Tessary::SuperGlobals;

void LumoRequest::minit(int module_number) {
  LumoEscape::minit();
  LumoPlugin::minit(module_number);
  register_lumo_plugin_class();
}

void LumoRequest::mshutdown() {
  LumoEscape::mshutdown();
}

LumoRequest::LumoRequest(Tessary::Request& owner) : request(owner) {}

// Plugins are left only if the request's end was cut short, and the engine has freed their values by now.
LumoRequest::~LumoRequest() {
  LumoEscape::cancel();
  // Gives up ownership without running the manager's destructor, which would let go of PHP values
  // that no longer exist. After a complete rshutdown() the pointer is null already.
  std::ignore = plugins_.release();
  // The table of hidden objects is static and keyed by address. An entry left over could match a
  // new object of a later request at the same address.
  LumoUnrooted::forget_all();
}

void LumoRequest::rinit() {
  active = access_.rinit();
  if (!active || !request.tracing_enabled) return;
  request.access_token = access_.token().text();
  // Made before the header is looked at, so "lumo-disable: 1" does not keep it from being created.
  if (settings.lumo.collect_sql) sql_ = std::make_unique<Lumo::Sql::Queries>(request);

  if (Tessary::RequestHeaders::find("lumo-disable") == "1") {
    YLOG(Debug, "lumo-disable request header detected");
    return;
  }
  YLOG(Info, "Lumo enabled");
  start_collectors();
  access_.set_cookie();
  watch_calls();
  errors_.rinit();
  if (!Tessary::view(settings.lumo.plugin_dir).empty())
    LumoPluginManager::loadPlugins(settings.lumo.plugin_dir);
  request.send_request_data();
}

void LumoRequest::start_collectors() {
  const bool is_get = request.method == "GET";
  Tessary::Collectors wanted = {Collector::RequestHeaders, Collector::SuperGlobals, Collector::CookieChanges,
                                Collector::ResponseHeaders};
  if (!is_get) wanted |= Collector::RawPostData;
  if (settings.lumo.collect_raw_output) wanted |= Collector::ResponseBody;
  request.init_collectors(wanted);
  if (request.response_body) request.response_body->copy_while(settings.lumo.collect_raw_output);
  // Only adds to the selection. For a GET request kPost is left out of what is added, but stays
  // set if it was selected before.
  request.super_globals->selection |= is_get ? SuperGlobals::kAll & ~SuperGlobals::kPost : SuperGlobals::kAll;
}

void LumoRequest::watch_calls() {
  using Tessary::Feature;
  Tessary::ExecHandler& calls = request.globals.execHandler;
  // Internal functions are recorded for the report but not bound to traces.
  const auto select = [this](Tessary::PhpFunction& function) {
    functions_.add(function);
    if (plugins_ && !function.is_internal()) plugins_->dispatcher.bind(function);
    return Tessary::Watch::StatsOnly;
  };
  calls.addUserFunctionFilter(Feature::Lumo, select);
  calls.addInternalFunctionFilter(Feature::Lumo, select);
  // The manager can appear in the middle of a request, when a script constructs its first
  // LumoPlugin, and goes at the end; so the pointer is tested at each call.
  calls.onEnterUserFunction(Feature::Lumo, [this](auto& frame, auto&) {
    if (plugins_) plugins_->dispatcher.enterUserFunction(frame);
  });
  calls.onLeaveUserFunction(Feature::Lumo, [this](auto& frame, auto&) {
    if (plugins_) plugins_->dispatcher.leaveUserFunction(frame);
  });
}

LumoPluginManager* LumoRequest::plugins() {
  if (!plugins_ && !plugins_released_) plugins_ = std::make_unique<LumoPluginManager>(*this);
  return plugins_.get();
}

void LumoRequest::rshutdown() {
  if (sql_) sql_->rshutdown();
  release_plugins();
  if (!active || !request.tracing_enabled) return;
  reportRShutdown();
}

void LumoRequest::release_plugins() {
  // Set before the plugins go: their destruction can run PHP code that constructs a LumoPlugin,
  // and plugins() must not make a second manager then.
  plugins_released_ = true;
  LumoEscape::cancel();
  if (plugins_) Tessary::guarded([this] { plugins_ = nullptr; });
}

void LumoRequest::reportRShutdown() const {
  // Also the case when the hooks were not installed, as after "lumo-disable"; no message is sent
  // then.
  if (functions_.empty()) return;
  // The arena owns the message, which is valid until this method returns.
  google::protobuf::Arena arena;
  auto& message = *google::protobuf::Arena::CreateMessage<orvane::rpc::lumo::v1::NotifyRequest>(&arena);
  functions_.to_protobuf(*message.mutable_functions());
  notify("LUMO_FUNCTIONS", message);
}

bool LumoRequest::has_room_for(std::string_view kind) const {
  const Tessary::rpc::Queue* queue = Tessary::rpc::Queue::instance();
  // Without a queue the answer is still yes, since notify() logs that case itself.
  if (!queue || !queue->nearly_full()) return true;
  const orvane::rpc::Status full = orvane::rpc::Status::queue_full();
  Tessary::rpc::Queue::log_unsent(full, "Failed to send {}: {}", kind, full.message);
  return false;
}

void LumoRequest::notify(std::string_view kind, orvane::rpc::lumo::v1::NotifyRequest& message) const {
  Tessary::rpc::Queue* queue = Tessary::rpc::Queue::instance();
  if (!queue || !queue->usable) {
    YLOG(Warning, "Failed to send {}: no yent-rpc queue", kind);
    return;
  }
  // The time is that of sending, not of the events reported.
  YTime::to_protobuf(YTime::now(), *message.mutable_timestamp());
  const auto status = orvane::rpc::lumo::v1::AsyncLumoServiceStub(queue).Notify(request.token, message);
  if (!status.ok()) Tessary::rpc::Queue::log_unsent(status, "Failed to send {}: {}", kind, status.message);
}
