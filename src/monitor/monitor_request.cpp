/*
 * Matches what happens in a request against the monitoring rules and passes each rule that fires
 * to the reporter. The rulebook sits in data shared through the globals and is loaded again only
 * when the configuration's id changes. activate() subscribes to function calls and PHP errors, but
 * only where there are rules for them; until then no rule applies. PHP errors are held back until
 * start_reporting(), and the request's duration and peak memory are judged in rshutdown(). All of
 * these go through evaluate().
 */
#include "monitor/monitor_request.h"

#include <optional>
#include <utility>

#include "codetrace/code_trace_request.h"
#include "core/collectors/tessary_super_globals.h"
#include "core/tessary_settings.h"
#include "link/tessary_config.h"
#include "ycommon/ylogger.h"

namespace Monitor {

using Tessary::Config;
using Tessary::PhpFrame;
using Tessary::PhpFunction;
using Tessary::Watch;

struct SharedData {
  RuleBook rulebook;
  // Of the last attempt to load, so that a bad document is tried once.
  std::optional<uint32_t> conf_id;
};

namespace {

constexpr auto kFeature = Tessary::Feature::Monitor;

// At namespace scope because active() returns a reference, which must outlive the call.
const Rules kNoRules;

FunctionName name_of(const PhpFunction& function) {
  return {function.is_internal() ? "INTERNAL" : "USER", function.get_full_name()};
}

}  // namespace

Request::Request(Tessary::Request& request)
    : request_(request), shared_(request.globals.resource<SharedData>(kFeature)) {
  // Only when nothing has tried to load yet; a later change of configuration is left to
  // activate().
  if (!shared_.conf_id) load_rules_from_conf(Config::instance()->id());
}

bool Request::load_rules_from_conf(uint32_t conf_id) {
  shared_.conf_id = conf_id;
  if (!shared_.rulebook.load_rules(Config::instance()->get_value("monitor", "rules"), request_.app_id)) {
    return false;
  }
  YLOG(Info, "Loaded monitoring rules with CONF ID {}", conf_id);
  return true;
}

const Rules& Request::active(EventType type) const {
  return activated_ ? shared_.rulebook.active(type) : kNoRules;
}

void Request::activate() {
  // An empty `conf_id` compares unequal to every id, so it counts as a change as well.
  if (const uint32_t conf_id = Config::instance()->id(); conf_id != shared_.conf_id) {
    YLOG(Debug, "Configuration changed; re-loading monitoring rules");
    if (!load_rules_from_conf(conf_id)) return;
    // functionFilter() leaves pointers into the rulebook on the functions, so after a load each
    // function has to be filtered afresh against the new rules.
    request_.globals.execHandler.reset_internal_function_filters();
    request_.globals.execHandler.reset_user_function_filters();
  }
  // Must come before the calls of active() below, which would otherwise return kNoRules and leave
  // nothing subscribed.
  activated_ = true;
  code_trace_actions = shared_.rulebook.code_trace_actions();

  if (!active(EventType::SlowFunctionExec).empty() || !active(EventType::FunctionError).empty()) {
    watch_functions();
  }
  if (!active(EventType::PhpError).empty()) {
    request_.globals.errorHandler.onError(kFeature, [this](const auto& error) { onPhpError(error); });
  }
}

void Request::rinit() {
  request_.init_collectors(Tessary::Collector::SuperGlobals);
  if (request_.super_globals) {
    // Adds to the selection, so that whatever else has been chosen for the report stays in it.
    request_.super_globals->selection |= Tessary::settings.monitor.report_super_globals;
  }
}

void Request::start_reporting() {
  // Set before the loop, or onPhpError() would put each error straight back in the list. The
  // exchange leaves the member empty, so a second call reports nothing twice.
  reporting_ = true;
  for (const EarlyError& error : std::exchange(early_errors_, {})) {
    onPhpError({error.type, error.file, error.line, error.message});
  }
}

// The callbacks capture `this`, so they must not be called once this object is gone.
void Request::watch_functions() {
  const auto filter = [this](PhpFunction& function) { return functionFilter(function); };
  const auto leave = [this](PhpFrame& frame, PhpFunction& function) { leavePhpFunction(frame, function); };
  Tessary::ExecHandler& calls = request_.globals.execHandler;
  calls.addUserFunctionFilter(kFeature, filter);
  calls.addInternalFunctionFilter(kFeature, filter);
  // Or an argument that the function returns would be reported as null.
  calls.onEnterUserFunction(kFeature, [](PhpFrame& frame, PhpFunction&) { frame.keep_variables(); });
  calls.onLeaveUserFunction(kFeature, leave);
  calls.onLeaveAnyInternalFunction(kFeature, leave);
}

// A watched function carries its WatchInfo, which leavePhpFunction() uses without a check for
// null. The cast only satisfies set_resource(); the rules are read as const. Calls are timed only
// if a slow rule needs the duration.
Watch Request::functionFilter(PhpFunction& function) {
  const WatchInfo* watch = shared_.rulebook.watch(function.get_ident(), function.verdicts[kFeature]);
  if (!watch) return Watch::No;
  YLOG(Debug, "PHP {} function {} is watched for {}", name_of(function).kind, function.get_full_name(),
       watch->mask());
  function.set_resource(kFeature, const_cast<WatchInfo*>(watch));
  return watch->slow.empty() ? Watch::Calls : Watch::TimedCalls;
}

// Tries every rule rather than stopping at the first, so one occurrence can send several events.
// The trace is requested before the report, because the message says whether one was. The result
// tells that a rule fired, not that its event was queued.
template <typename Decide, typename Report>
bool Request::evaluate(const Rules& rules, const Decide& decide, const Report& report) {
  bool fired = false;
  for (const Rule* rule : rules) {
    const Decision decision = decide(*rule);
    if (!decision.fired) continue;
    fired = true;
    if (decision.code_trace) request_trace();
    report(*rule);
    store_event(rule->name);
  }
  return fired;
}

void Request::leavePhpFunction(const PhpFrame& frame, const PhpFunction& function) {
  const WatchInfo& watch = *function.resource<const WatchInfo>(kFeature);
  // If f() calls itself twice, only the outer call is judged, as its duration already includes the
  // inner ones. The test for false below applies at every depth, and one call can fire both kinds
  // of rule.
  if (frame.is_outermost()) {
    evaluate(
        watch.slow,
        [&](const Rule& rule) { return rule.eval_slow_function(name_of(function), frame.duration()); },
        [&](const Rule& rule) { reporter_.slow_function_exec_event(rule, frame); });
  }
  // Only a strict false is an error: null, 0 and an empty string are not. There may be no return
  // value at all.
  if (const zval* result = frame.return_value(); result && Z_TYPE_P(result) == IS_FALSE) {
    evaluate(
        watch.error, [&](const Rule& rule) { return rule.eval_function_error(name_of(function)); },
        [&](const Rule& rule) { reporter_.function_error_event(rule, frame); });
  }
}

void Request::onPhpError(const Tessary::PhpError& error) {
  if (!reporting_) {
    // Copies the file and message, as the error only refers to text that may not last until
    // start_reporting().
    early_errors_.push_back({error.type, std::string(error.file), error.line, std::string(error.message)});
    return;
  }
  evaluate(
      active(EventType::PhpError), [&](const Rule& rule) { return rule.eval_error(error.type); },
      [&](const Rule& rule) { reporter_.php_error_event(rule, error); });
}

bool Request::custom_event(std::string_view rule_name, const CustomEvent& event) {
  const bool fired = evaluate(
      active(EventType::Custom), [&](const Rule& rule) { return rule.eval_custom_event(rule_name); },
      [&](const Rule& rule) { reporter_.custom_event(rule, event); });
  // Pages fire their events whether or not the daemon has a rule for them; the caller gets false.
  if (!fired) YLOG(Debug, "No Monitoring Custom Event with the name \"{}\"", rule_name);
  return fired;
}

void Request::rshutdown() {
  // Both figures are taken before any rule is evaluated, so the work of reporting one does not add
  // to the other.
  const YTime::Duration duration = request_.timer.elapsed();
  const uint64_t peak = Tessary::Request::memory_peak_usage();
  evaluate(
      active(EventType::SlowRequest), [&](const Rule& rule) { return rule.eval_slow_request(duration); },
      [&](const Rule& rule) { reporter_.slow_request_event(rule, duration); });
  evaluate(
      active(EventType::HighMemoryUsage), [&](const Rule& rule) { return rule.eval_memory_usage(peak); },
      [&](const Rule& rule) { reporter_.high_memory_usage_event(rule, peak); });
}

void Request::request_trace() {
  if (!request_.code_trace) {
    YLOG(Verbose, "Requesting Code Trace, but Code Trace is disabled");
    return;
  }
  code_trace_requested = request_.code_trace->request_trace(CT::Reason::event, false);
}

void Request::store_event(std::string_view name) const {
  // Records the event whenever the request has a code trace object, even if the rule did not ask
  // for a trace.
  if (request_.code_trace) request_.code_trace->user_event(name);
}

}  // namespace Monitor
