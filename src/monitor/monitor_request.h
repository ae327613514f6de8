// Monitoring in one request: listens to the hooks that the rules in force need, and to no others, puts what
// happens to those rules, and reports each that fires. Request thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tessary_request.h"
#include "monitor/monitor_reporter.h"
#include "monitor/rules/monitor_rule_book.h"

namespace Monitor {

struct SharedData;

class Request {
 public:
  // The process's first one loads the rules.
  explicit Request(Tessary::Request& request);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Follows a change of the configuration. When its rules cannot be loaded, or without this call, no rule
  // applies to the request.
  void activate();
  void rinit();
  // After the request start: events may be sent from now on.
  void start_reporting();
  // Before code tracing's, which then still sends the trace that a request rule asks for.
  void rshutdown();

  // True when a rule fired.
  bool custom_event(std::string_view rule_name, const CustomEvent& event);

  // From activation on: some rule can ask for a code trace, so the request is to be recorded.
  bool code_trace_actions = false;
  // The result of the last request for a trace; goes with every event.
  bool code_trace_requested = false;

 private:
  // PHP complains of an oversized or malformed request before it starts the modules.
  struct EarlyError {
    int type;
    std::string file;
    uint32_t line;
    std::string message;
  };

  bool load_rules_from_conf(uint32_t conf_id);
  const Rules& active(EventType type) const;

  void watch_functions();
  Tessary::Watch functionFilter(Tessary::PhpFunction& function);
  void leavePhpFunction(const Tessary::PhpFrame& frame, const Tessary::PhpFunction& function);
  void onPhpError(const Tessary::PhpError& error);

  // Calls `report(rule)` for each rule that `decide(rule)` fires; true when there was one.
  template <typename Decide, typename Report>
  bool evaluate(const Rules& rules, const Decide& decide, const Report& report);

  void request_trace();
  void store_event(std::string_view name) const;

  Tessary::Request& request_;
  SharedData& shared_;
  Reporter reporter_{request_, code_trace_requested};
  std::vector<EarlyError> early_errors_;
  bool activated_ = false;
  bool reporting_ = false;
};

}  // namespace Monitor
