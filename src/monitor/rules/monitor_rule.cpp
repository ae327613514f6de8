#include "monitor/rules/monitor_rule.h"

#include <re2/re2.h>

#include <algorithm>

#include "ycommon/ylogger.h"

namespace Monitor {

namespace {

constexpr double kKilobyte = 1024;

Decision fire(const Rule& rule, const Condition& met) {
  const auto applies = [&](const Action& action) {
    return action.condition_id < 0 || action.condition_id == met.condition_id;
  };
  return {true, std::any_of(rule.actions.begin(), rule.actions.end(), applies)};
}

uint64_t to_bytes(double kilobytes) {
  const double bytes = kilobytes * kKilobyte;
  if (bytes >= 0x1p64) return UINT64_MAX;
  return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
}

}  // namespace

bool Rule::set_regex_match(const std::string& pattern) {
  if (type != EventType::SlowFunctionExec && type != EventType::FunctionError) return true;
  if (pattern.empty()) {
    YLOG(Warning, "Empty \"regex_match\" value for the rule \"{}\" with ID {}", name, id);
    return false;
  }
  regex = std::make_shared<RE2>(pattern, RE2::Quiet);
  if (regex->ok()) return true;
  if (type == EventType::SlowFunctionExec) {
    YLOG(Warning, "Invalid regular expression for the rule \"{}\" with ID {}: {}", name, id, regex->error());
  } else {
    YLOG(Warning, "Invalid regular expression for the rule {} with ID {}: {}", name, id, regex->error());
  }
  return false;
}

bool Rule::function_match(std::string_view ident) const {
  return regex && RE2::FullMatch({ident.data(), ident.size()}, *regex);
}

Decision Rule::eval_slow_function(FunctionName function, YTime::Duration duration) const {
  const double time = YTime::to_milliseconds(duration);
  YLOG(Trace, "[rule {} - {}] checking {} function {} execution time {:.3f} msec", id, name, function.kind,
       function.full_name, time);
  for (const Condition& condition : conditions) {
    if (time < condition.threshold) continue;
    YLOG(Debug, "[rule {} - {}] {} function {} execution time {:.3f} msec >= {} threshold {:.3f} msec", id,
         name, function.kind, function.full_name, time, kSeverities[condition.severity], condition.threshold);
    return fire(*this, condition);
  }
  return {};
}

Decision Rule::eval_function_error(FunctionName function) const {
  if (conditions.empty()) return {};
  const Condition& condition = conditions.front();
  YLOG(Debug, "[rule {} - {}, condition {}] {} function {} {}", id, name, condition.condition_id,
       function.kind, function.full_name, kSeverities[condition.severity]);
  return fire(*this, condition);
}

Decision Rule::eval_slow_request(YTime::Duration duration) const {
  const double time = YTime::to_milliseconds(duration);
  YLOG(Trace, "[rule {} - {}] checking request time {:.3f} msec", id, name, time);
  for (const Condition& condition : conditions) {
    if (time < condition.threshold) continue;
    YLOG(Debug, "[rule {} - {}, condition {}] request time {:.3f} msec >= {} threshold {:.3f} msec", id, name,
         condition.condition_id, time, kSeverities[condition.severity], condition.threshold);
    return fire(*this, condition);
  }
  return {};
}

Decision Rule::eval_memory_usage(uint64_t peak) const {
  YLOG(Trace, "[rule {} - {}] checking memory peak usage {:.3f} kB", id, name, peak / kKilobyte);
  for (const Condition& condition : conditions) {
    if (peak <= to_bytes(condition.threshold)) continue;
    YLOG(Debug, "[rule {} - {}, condition {}] memory peak usage {:.3f} kB >= {} threshold {:.3f} kB", id,
         name, condition.condition_id, peak / kKilobyte, kSeverities[condition.severity],
         condition.threshold);
    return fire(*this, condition);
  }
  return {};
}

Decision Rule::eval_error(int error_type) const {
  for (const Condition& condition : conditions) {
    if (!(error_type & condition.mask)) continue;
    YLOG(Debug, "[rule {} - {}, condition {}] php error 0x{:X} matches the {} mask 0x{:X}", id, name,
         condition.condition_id, error_type, kSeverities[condition.severity], condition.mask);
    return fire(*this, condition);
  }
  return {};
}

Decision Rule::eval_custom_event(std::string_view event_name) const {
  return !conditions.empty() && event_name == name ? fire(*this, conditions.front()) : Decision{};
}

}  // namespace Monitor
