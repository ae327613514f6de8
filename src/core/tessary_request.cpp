/*
 * Carries one PHP request from its admission to its end message. activate() decides whether it is
 * traced, rinit() announces it and runs the features' start, and rshutdown() runs their end and
 * sends what is left. The details that a feature asks for go through a three-state flag, so that
 * they can be wanted early yet leave once, when the collectors exist. The memory peak lives in
 * file-level state beside the object, shared with the handler that takes the place of
 * memory_reset_peak_usage().
 */
#include "core/tessary_request.h"

#include <algorithm>

#include "core/collectors/tessary_raw_post_data.h"
#include "core/collectors/tessary_request_headers.h"
#include "core/collectors/tessary_response_body.h"
#include "core/collectors/tessary_response_headers.h"
#include "core/collectors/tessary_super_globals.h"
#include "core/php/tessary_guard.h"
#include "link/tessary_rpc_queue.h"
#include "ycommon/ylogger.h"

namespace Tessary {

namespace {

// The request's peak as it stood at the script's last reset of the engine's.
size_t peak_before_reset = 0;
// The engine's own handler, null until watch_peak_resets() has stored it.
zif_handler reset_peak = nullptr;

// In the function's own place, so that no other call pays for it.
ZEND_NAMED_FUNCTION(remember_peak_and_reset) {
  // Read before the call below lowers it. Resets at peaks of 8 MB and then 5 MB leave 8 MB here.
  peak_before_reset = std::max(peak_before_reset, zend_memory_peak_usage(false));
  reset_peak(INTERNAL_FUNCTION_PARAM_PASSTHRU);
}

// Null when the function is not in the table or is not an internal one; both callers then change
// nothing.
zend_internal_function* peak_reset_function() {
  auto* function = static_cast<zend_function*>(
      zend_hash_str_find_ptr(CG(function_table), ZEND_STRL("memory_reset_peak_usage")));
  return function && function->type == ZEND_INTERNAL_FUNCTION ? &function->internal_function : nullptr;
}

}  // namespace

// The remembered peak is static and would otherwise carry over from the process's previous
// request.
Request::Request(Globals& owner, uint64_t request_token) : globals(owner), token(request_token) {
  peak_before_reset = 0;
}

Request::~Request() {
  // Nothing reads them after the request.
  SuperGlobals::release_private_copies();
}

// A request with no method, such as a command-line script, is traced. The comparison minds case.
bool Request::activate() {
  method = view(SG(request_info).request_method);
  if (!method.empty()) YLOG(Debug, "Request method: {}", method);
  if (method == "HEAD" || method == "OPTIONS") {
    tracing_enabled = false;
    YLOG(Debug, "Tracing disabled for request method {}", method);
  }
  return tracing_enabled;
}

void Request::rinit(const std::function<bool()>& start_features) {
  globals.execHandler.rinit();
  in_rinit_ = true;
  shielded([&] {
    set_hostname_and_url();
    started_ = send_rinit();
    // A request whose start was not queued starts no features.
    if (!started_) return;
    collect_traceparent_header();
    // start_features() has to run first, since it is there that features create collectors and ask
    // for the details. When it returns false, nothing is sent here even if asked for.
    if (start_features() && details_ == Details::Asked) send_rinit_data();
  });
  // Also reached after the early return above, which leaves only the lambda.
  in_rinit_ = false;
  globals.execHandler.close_registration();
  timer.start();
}

void Request::rshutdown(const std::function<void()>& end_features) {
  // Calls still open end first, while the timer runs and the features can still take note of them.
  shielded([&] { globals.execHandler.end_all_fcalls(); });
  timer.stop();
  YLOG(Verbose, "Request {} took {:.3f} msec", token, YTime::to_milliseconds(timer.elapsed()));
  shielded([&] {
    end_features();
    // Tested after end_features(), which may itself have got the request details sent.
    if (details_ == Details::Sent) send_rshutdown_data();
  });
  // Other modules end after us, and may run script code: a session handler, for one.
  tracing_enabled = false;
  ended_ = true;
  globals.sapiHandler.reset();
  send_rshutdown();
  if (rpc::Queue* queue = rpc::Queue::instance()) queue->report_losses();
}

void Request::set_hostname_and_url() {
  const YentArray server = SuperGlobals::find("_SERVER");
  const YentString https = server.at("HTTPS").asString();
  // HTTPS may be set to "off" for a plain request, so being set is not enough.
  const bool secure = https && !YUtils::equals_ignore_case(https.view().substr(0, 3), "off");

  host = server.at("HTTP_HOST").asString().view();
  url.reserve(128);
  url.append(secure ? "https://" : "http://").append(host);
  // A colon in the host is taken for a port that is already there. Otherwise one is added even if
  // it is the scheme's default: without SERVER_PORT, ":443" or ":80".
  if (host.find(':') == std::string::npos) {
    const YentString port = server.at("SERVER_PORT").asString();
    url.append(":").append(port ? port.view() : secure ? "443" : "80");
  }
  url.append(server.at("REQUEST_URI").asString().view());
}

void Request::collect_traceparent_header() {
  if (const YentString header = SuperGlobals::find("_SERVER", "HTTP_TRACEPARENT").asString()) {
    traceparent = header.view();
  }
}

void Request::init_collectors(Collectors wanted) {
  if (!in_rinit_) {
    YLOG(Warning, "Request to initialize collectors, but RINIT is not active");
    return;
  }
  // The wishes of several calls add up, and a collector that exists is kept, so features share it.
  collectors_ |= wanted;

  const auto provide = [&]<typename T>(Collectors bits, std::unique_ptr<T>& collector, auto&... arguments) {
    if (wanted.has(bits) && !collector) collector = std::make_unique<T>(arguments...);
  };
  provide(Collector::ResponseHeaders, response_headers, globals.sapiHandler);
  provide(Collector::ResponseBody, response_body, globals.sapiHandler, globals.execHandler);
  provide(Collector::RequestHeaders, request_headers);
  provide(Collector::RawPostData, raw_post_data);
  provide({Collector::SuperGlobals, Collector::CookieChanges}, super_globals);
  // Tested at each call, because the two collectors may come from different calls, in either
  // order.
  if (super_globals && response_headers) super_globals->follow_cookies(*response_headers);
}

bool Request::send_request_data() {
  if (details_ == Details::Sent) return true;
  // While the queue is full, a page may try this at each of its events, and build the details each time.
  if (!started_) return false;
  details_ = Details::Asked;
  // During the request start, true means noted rather than queued.
  return in_rinit_ || send_rinit_data();
}

size_t Request::memory_usage() {
  // False asks for the bytes in use, not for the memory that the allocator holds from the system.
  return zend_memory_usage(false);
}

size_t Request::memory_peak_usage() {
  const size_t peak = std::max(peak_before_reset, zend_memory_peak_usage(false));
  // A peak of zero says nothing, so the current usage stands in.
  return peak != 0 ? peak : memory_usage();
}

// A module started again, as Apache does, finds its own handler in place.
void Request::watch_peak_resets() {
  zend_internal_function* function = peak_reset_function();
  // Storing our own handler in reset_peak would make it call itself without end.
  if (!function || function->handler == remember_peak_and_reset) return;
  reset_peak = function->handler;
  function->handler = remember_peak_and_reset;
}

void Request::unwatch_peak_resets() {
  zend_internal_function* function = peak_reset_function();
  // A handler that another module has since put over ours is left alone.
  if (function && function->handler == remember_peak_and_reset) function->handler = reset_peak;
}

std::optional<int64_t> Request::memory_limit() {
  std::optional<int64_t> limit;
  guarded([&] {
    zend_string* setting = zend_ini_str(ZEND_STRL("memory_limit"), false);
    if (!setting) return;
    zend_string* error = nullptr;
    const zend_long bytes = zend_ini_parse_quantity(setting, &error);
    // The parser returns a number even for a malformed setting, and only the error tells: "128M"
    // gives 134217728, "128X" nothing.
    if (!YentString::adopt(error)) limit = bytes;
  });
  return limit;
}

}  // namespace Tessary
