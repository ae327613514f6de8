// One monitoring rule, and its decision whether something that happened makes it fire. It does not change
// once it is loaded. Request thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/rules/monitor_event_names.h"
#include "ycommon/ytime.h"

namespace re2 {
class RE2;
}

namespace Monitor {

struct Condition {
  int condition_id = 0;
  EventSeverity severity = EventSeverity::Notice;
  // Milliseconds, or units of 1024 bytes.
  double threshold = 0;
  // PHP's error types.
  uint32_t mask = 0;
};

// A code-trace action. Those of the other types are the daemon's to carry out.
struct Action {
  // Negative for every condition of the rule.
  int condition_id = -1;
};

struct Decision {
  bool fired = false;
  bool code_trace = false;
};

// A function as the log shows it.
struct FunctionName {
  std::string_view kind;
  std::string_view full_name;
};

struct Rule {
  // Logs why a pattern is refused. The kinds that match no functions ignore it.
  bool set_regex_match(const std::string& pattern);

  // The pattern must cover the whole identifier.
  bool function_match(std::string_view ident) const;

  // Each is for the rules of one kind. The first condition that is met decides.
  Decision eval_slow_function(FunctionName function, YTime::Duration duration) const;
  Decision eval_function_error(FunctionName function) const;
  Decision eval_slow_request(YTime::Duration duration) const;
  Decision eval_memory_usage(uint64_t peak) const;
  Decision eval_error(int error_type) const;
  Decision eval_custom_event(std::string_view event_name) const;

  EventType type = EventType::Custom;
  int id = -1;
  // Negative for every application.
  int app_id = -1;
  std::string name;
  // The most severe first, then by id.
  std::vector<Condition> conditions;
  std::vector<Action> actions;
  std::shared_ptr<const re2::RE2> regex;
};

}  // namespace Monitor
