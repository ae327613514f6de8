// The PHP functions of orvane.stub.php.

#include <algorithm>
#include <climits>

#include "codetrace/code_trace_request.h"
#include "core/php/tessary_guard.h"
#include "core/tessary_request.h"
#include "extension/orvane_info.h"
#include "monitor/monitor_request.h"
#include "ycommon/ylogger.h"

namespace {

using Tessary::Request;

constexpr zend_long kNoSeverity = -2;

bool custom_event(std::string_view rule_name, zend_string* type, zend_string* text, zend_long severity,
                  zval* user_data) {
  const Request* request = Request::current();
  if (!request || !request->monitor) {
    YLOG(Debug, "No Tessary request instance");
    return false;
  }
  const Monitor::CustomEvent event{Tessary::view(type), Tessary::view(text),
                                   static_cast<int>(std::clamp<zend_long>(severity, INT_MIN, INT_MAX)),
                                   user_data};
  bool fired = false;
  Tessary::shielded([&] { fired = request->monitor->custom_event(rule_name, event); });
  return fired;
}

}  // namespace

ZEND_FUNCTION(lumo_disable) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_NULL();
}

ZEND_FUNCTION(lumo_enable) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_NULL();
}

ZEND_FUNCTION(monitor_custom_event) {
  zend_string* type = nullptr;
  zend_string* text = nullptr;
  zval* user_data = nullptr;
  zend_long severity = kNoSeverity;
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "SS|zl", &type, &text, &user_data, &severity) != SUCCESS) return;
  RETURN_BOOL(custom_event("Custom Event", type, text, severity, user_data));
}

ZEND_FUNCTION(monitor_custom_event_ex) {
  zend_string* type = nullptr;
  zend_string* text = nullptr;
  zend_string* rule_name = nullptr;
  zval* user_data = nullptr;
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "SSS|z", &type, &text, &rule_name, &user_data) != SUCCESS)
    return;
  RETURN_BOOL(custom_event(Tessary::view(rule_name), type, text, kNoSeverity, user_data));
}

ZEND_FUNCTION(yent_codetracing_event) {
  zend_string* name = nullptr;
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "S", &name) != SUCCESS) return;

  const Request* request = Request::current();
  if (!request) {
    YLOG(Debug, "No Tessary request instance");
    RETURN_NULL();
  }
  if (!request->code_trace) {
    YLOG(Debug, "Code Tracing disabled; ignoring User Code Tracing event");
    RETURN_LONG(0);
  }
  Tessary::shielded([&] {
    if (const uint32_t number = request->code_trace->user_event(Tessary::view(name))) RETVAL_LONG(number);
  });
}

ZEND_FUNCTION(orvaneinfo) {
  auto flags = static_cast<zend_long>(Orvane::Info::Flag::PRINT);
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "|l", &flags) != SUCCESS) return;
  RETVAL_FALSE;
  Tessary::shielded([&] { Orvane::Info::exec(Orvane::Info::Flags::from_bits(flags), return_value); });
}
