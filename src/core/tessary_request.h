// One PHP request, where the tracing features run: what every feature needs to know of it, its collectors,
// and its start and end as the daemon hears of them. Request thread only.
//
// The daemon gets RequestStart, the request details if a feature asks for them, the features' own messages,
// the response details if the request details went, and RequestEnd, in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/tessary_globals.h"
#include "ycommon/ytime.h"
#include "ycommon/yutils.h"

class LumoRequest;
namespace CT {
class Request;
}
namespace Monitor {
class Request;
}

namespace Tessary {

class RawPostData;
class RequestHeaders;
class ResponseBody;
class ResponseHeaders;
class SuperGlobals;

enum class Collector : uint8_t {
  RequestHeaders = 1,
  RawPostData = 2,
  SuperGlobals = 4,
  CookieChanges = 8,
  ResponseHeaders = 16,
  ResponseBody = 32,
};

using Collectors = YUtils::enum_bitmask<Collector>;

class Request {
 public:
  Request(Globals& owner, uint64_t request_token);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  ~Request();

  // Null when there is none, and once its end was sent, although script code may still run then.
  static Request* current() {
    Request* request = Globals::instance() ? Globals::instance()->request.get() : nullptr;
    return request && !request->ended_ ? request : nullptr;
  }

  // False for a request that is not traced, whose features are not to be activated.
  bool activate();

  // Runs the features' request start, or end, at its place among our own steps.
  void rinit(const std::function<bool()>& start_features);
  void rshutdown(const std::function<void()>& end_features);

  // Only during the request start.
  void init_collectors(Collectors wanted);

  // Sends the request details, once: now, or at the end of the request start if that is running. False when
  // they could not be queued; the next call tries again. Always false for a request whose start was not
  // queued: the sender would drop whatever it sends.
  bool send_request_data();

  static size_t memory_usage();
  // The request's highest, also when the script has reset the engine's peak since.
  static size_t memory_peak_usage();
  // Have memory_reset_peak_usage() leave the request's peak known; at module start and end only.
  static void watch_peak_resets();
  static void unwatch_peak_resets();
  // -1 for no limit; nothing when the setting cannot be parsed.
  static std::optional<int64_t> memory_limit();

  Globals& globals;
  // Stands for this request in every message, until the sender has the daemon's id for it.
  const uint64_t token;
  const YTime::Timestamp start = YTime::monotonicClock();
  const int32_t app_id = -1;
  std::string method;
  std::string host;
  std::string url;
  std::optional<std::string> traceparent;
  // Set by the inspector when it admits the request.
  std::optional<std::string> access_token;

  // While clear, the hooks ignore calls, errors and exceptions: for HEAD and OPTIONS requests, inside guarded
  // calls, and after the request's end.
  bool tracing_enabled = true;

  // From the end of the request start to the beginning of the request end.
  YTime::Timer timer;

  // Null unless asked for.
  std::unique_ptr<RequestHeaders> request_headers;
  std::unique_ptr<RawPostData> raw_post_data;
  std::unique_ptr<SuperGlobals> super_globals;
  std::unique_ptr<ResponseHeaders> response_headers;
  std::unique_ptr<ResponseBody> response_body;

  // Null for a feature that is switched off. The lifecycle owns them.
  LumoRequest* lumo = nullptr;
  CT::Request* code_trace = nullptr;
  Monitor::Request* monitor = nullptr;

 private:
  enum class Details : uint8_t { NotAsked, Asked, Sent };

  void set_hostname_and_url();
  void collect_traceparent_header();

  bool send_rinit();
  bool send_rinit_data();
  void send_rshutdown_data();
  void send_rshutdown();

  Collectors collectors_;
  Details details_ = Details::NotAsked;
  bool in_rinit_ = false;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace Tessary
