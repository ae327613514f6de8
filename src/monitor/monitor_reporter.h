// Builds one request's monitoring events and queues them for the daemon, after the request details. An event
// that cannot be queued is logged and lost. Request thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/tessary_request.h"
#include "monitor/rules/monitor_rule.h"

namespace Monitor {

struct CustomEvent {
  std::string_view type;
  std::string_view text;
  int severity;
  // Null when the script gave none.
  zval* user_data;
};

class Reporter {
 public:
  // The flag is read at each event.
  Reporter(Tessary::Request& request, const bool& code_trace_requested)
      : request_(request), code_trace_requested_(code_trace_requested) {}

  // From a leave callback.
  void slow_function_exec_event(const Rule& rule, const Tessary::PhpFrame& frame);
  void function_error_event(const Rule& rule, const Tessary::PhpFrame& frame);

  void php_error_event(const Rule& rule, const Tessary::PhpError& error);
  void slow_request_event(const Rule& rule, YTime::Duration duration);
  void high_memory_usage_event(const Rule& rule, uint64_t peak);
  void custom_event(const Rule& rule, const CustomEvent& event);

 private:
  // `kind` names the event in the log.
  template <typename Fill>
  void send(std::string_view kind, const Rule& rule, const Fill& fill);

  Tessary::Request& request_;
  const bool& code_trace_requested_;
  uint64_t events_ = 0;
};

}  // namespace Monitor
