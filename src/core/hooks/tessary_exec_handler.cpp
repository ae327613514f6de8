#include "core/hooks/tessary_exec_handler.h"

#include <zend_extensions.h>
#include <zend_observer.h>

#include <bit>

#include "core/php/tessary_guard.h"
#include "ycommon/ylogger.h"

namespace Tessary {

namespace {

ExecHandler* handler = nullptr;

// Our slots in the run-time cache that the engine gives each function afresh in every request.
int user_slot = -1;
int internal_slot = -1;

void*& cached_record(const zend_function& function) {
  return ZEND_OP_ARRAY_EXTENSION(&function.common, ZEND_USER_CODE(function.type) ? user_slot : internal_slot);
}

// The cache of such a function can outlive the request: PDO's driver methods on a persistent connection.
bool may_cache(const zend_function& function) {
  return !(function.common.fn_flags & ZEND_ACC_NEVER_CACHE);
}

[[gnu::always_inline]] inline void run(const PerFeature<CallCallback>& callbacks, FeatureSet features,
                                       PhpFrame& frame) {
  for (unsigned rest = features; rest != 0; rest &= rest - 1) {
    callbacks[static_cast<Feature>(std::countr_zero(rest))](frame, *frame.function);
  }
}

void run(const std::vector<CallCallback>& callbacks, PhpFrame& frame) {
  for (const CallCallback& callback : callbacks) callback(frame, *frame.function);
}

bool is_property_get(const zend_function& function) {
  const zend_property_info* property = function.common.prop_info;
  return property && property->hooks && property->hooks[ZEND_PROPERTY_HOOK_GET] == &function;
}

// Once a get hook has run for a read, the engine marks the place of the read so that its next runs from there
// skip the observer: their counts and times would be lost. A place whose cached class is dropped misses the
// mark and reads the property again through the call that the observer sees. The read and its result stay the
// same; only the lookup is not saved. The caller's current opline may be stale under the JIT, so the place is
// changed only where it is a read of this very hook.
void keep_reads_observed(const zend_execute_data& hook) {
  const zend_execute_data* caller = hook.prev_execute_data;
  if (!caller || !caller->func || !ZEND_USER_CODE(caller->func->type) || !caller->run_time_cache) return;
  const zend_op_array& code = caller->func->op_array;
  const zend_op* opline = caller->opline;
  if (!opline || opline < code.opcodes || opline >= code.opcodes + code.last) return;
  if (opline->opcode != ZEND_FETCH_OBJ_R && opline->opcode != ZEND_FETCH_OBJ_FUNC_ARG) return;
  if (opline->op2_type != IS_CONST) return;
  void** place = reinterpret_cast<void**>(reinterpret_cast<char*>(caller->run_time_cache) +
                                          (opline->extended_value & ~ZEND_FETCH_REF));
  const auto* property = static_cast<const zend_property_info*>(place[2]);
  if (place[0] && property && property->hooks && property->hooks[ZEND_PROPERTY_HOOK_GET] == hook.func) {
    place[0] = nullptr;
  }
}

}  // namespace

void ExecHandler::minit() {
  handler = this;
  // The JIT confuses the two kinds of slot; it is safe only while each extension takes as many of one as of
  // the other.
  user_slot = zend_get_op_array_extension_handle("Orvane");
  internal_slot = zend_get_internal_function_extension_handle("Orvane");

  zend_observer_fcall_register([](zend_execute_data* call) -> zend_observer_fcall_handlers {
    if (!observer_fcall_init(call)) return {nullptr, nullptr};
    return {observer_begin, observer_end};
  });
  zend_observer_fiber_switch_register([](zend_fiber_context* from, zend_fiber_context* to) {
    if (!handler || !handler->anything_watched_) return;
    shielded([&] { handler->stack_.switch_fiber(from, to); });
  });
}

void ExecHandler::mshutdown() {
  handler = nullptr;
}

void ExecHandler::activate(const bool& tracing_enabled) {
  reset();
  functions_.trim();
  ++request_;
  tracing_enabled_ = &tracing_enabled;
  registration_open_ = true;
}

void ExecHandler::rinit() {
  if (!user_verdicts_stale_ && !internal_verdicts_stale_) return;
  if (user_verdicts_stale_) YLOG(Debug, "Resetting PHP user functions filter");
  if (internal_verdicts_stale_) YLOG(Debug, "Filtering PHP internal functions");
  for (PhpFunction& function : functions_.records()) {
    if (function.is_internal() ? internal_verdicts_stale_ : user_verdicts_stale_) function.verdicts = {};
  }
  user_verdicts_stale_ = internal_verdicts_stale_ = false;
}

void ExecHandler::close_registration() {
  registration_open_ = false;
  if (anything_watched_) stack_.calibrate_clock();
}

void ExecHandler::reset() {
  tracing_enabled_ = &kNotTracing;
  registration_open_ = bailout_seen_ = false;
  // Also callbacks that came without a filter: a later request's filter would bring them to life.
  user_ = {};
  internal_ = {};
  if (!std::exchange(anything_watched_, false)) return;
  named_.clear();
  stack_.reset();
  fatal_stack_ = {};
}

void ExecHandler::addUserFunctionFilter(Feature feature, FunctionFilter filter) {
  user_.filter[feature] = std::move(filter);
  anything_watched_ = true;
}

void ExecHandler::addInternalFunctionFilter(Feature feature, FunctionFilter filter) {
  internal_.filter[feature] = std::move(filter);
  anything_watched_ = true;
}

void ExecHandler::onEnterUserFunction(Feature feature, CallCallback callback) {
  user_.enter[feature] = std::move(callback);
}

void ExecHandler::onLeaveUserFunction(Feature feature, CallCallback callback) {
  user_.leave[feature] = std::move(callback);
}

void ExecHandler::onEnterAnyInternalFunction(Feature feature, CallCallback callback) {
  internal_.enter[feature] = std::move(callback);
}

void ExecHandler::onLeaveAnyInternalFunction(Feature feature, CallCallback callback) {
  internal_.leave[feature] = std::move(callback);
}

void ExecHandler::follow(Feature feature, PhpFunction& function) {
  const Subscriptions& lists = subscriptions(function);
  if (lists.enter[feature]) function.plan.enter |= bit(feature);
  if (lists.leave[feature]) function.plan.leave |= bit(feature);
}

void ExecHandler::onEnterInternalFunction(std::string_view name, CallCallback callback) {
  named_[std::string(name)].enter.push_back(std::move(callback));
  anything_watched_ = true;
}

void ExecHandler::onLeaveInternalFunction(std::string_view name, CallCallback callback) {
  named_[std::string(name)].leave.push_back(std::move(callback));
  anything_watched_ = true;
}

void ExecHandler::reset_user_function_filters() {
  YLOG(Debug, "Reset PHP user function filters requested");
  user_verdicts_stale_ = true;
}

void ExecHandler::reset_internal_function_filters() {
  YLOG(Debug, "Reset PHP internal function filters requested");
  internal_verdicts_stale_ = true;
}

StackTrace ExecHandler::stack_trace(size_t max_frames) {
  return StackTrace(EG(current_execute_data), functions_, max_frames);
}

StackTrace ExecHandler::stack_trace(const PhpFrame& frame) {
  if (!frame.is_live()) return fatal_stack_.from(frame.call_);
  // As a call begins or ends it may stand at a frameless call, which is not running.
  return StackTrace(frame.call_, functions_).from(frame.call_);
}

void ExecHandler::remember_fatal_stack() {
  if (stack_.top()) fatal_stack_ = stack_trace();
}

// Whether the function gets our handlers for the rest of the request.
bool ExecHandler::observer_fcall_init(zend_execute_data* call) {
  if (!handler) return false;
  // Code that runs during the request start, such as a plugin, comes before some features' registrations.
  if (handler->registration_open_ || !may_cache(*call->func)) return true;
  bool watched = false;
  if (handler->anything_watched_)
    shielded([&] { watched = handler->planned_record(*call->func).plan.watched; });
  return watched;
}

PhpFunction& ExecHandler::planned_record(const zend_function& function) {
  PhpFunction& record = functions_.find(function);
  if (record.plan.request != request_) {
    make_plan(record);
    record.plan.property_get = record.plan.watched && !record.is_internal() && is_property_get(function);
  }
  if (may_cache(function)) cached_record(function) = &record;
  return record;
}

void ExecHandler::make_plan(PhpFunction& function) {
  function.clear_resources();
  function.stats = {};
  PhpFunction::Plan& plan = function.plan = {.request = request_};

  const Subscriptions& lists = subscriptions(function);
  for (const Feature feature : kFeatures) {
    const Watch watch = lists.filter[feature] ? lists.filter[feature](function) : Watch::No;
    if (watch == Watch::No) continue;
    plan.watched = true;
    plan.timed |= watch != Watch::Calls;
    if (watch != Watch::StatsOnly) follow(feature, function);
  }
  if (!function.is_internal()) return;

  if (plan.watched) YLOG(Verbose, "Internal function {} is filtered", function.get_full_name());
  if (const auto found = named_.find(function.get_full_name()); found != named_.end()) {
    plan.named = &found->second;
    plan.watched = plan.timed = true;
  }
}

void ExecHandler::observer_begin(zend_execute_data* call) {
  if (!handler || !*handler->tracing_enabled_ || handler->registration_open_) return;
  if (!is_reported_call(*call)) return;
  shielded([call] {
    auto* function = static_cast<PhpFunction*>(cached_record(*call->func));
    if (!function) [[unlikely]] {
      function = &handler->planned_record(*call->func);
    }
    if (function->plan.watched) handler->enter(*call, *function);
  });
}

void ExecHandler::observer_end(zend_execute_data* call, zval* return_value) {
  if (!handler || !*handler->tracing_enabled_) return;
  shielded([call, return_value] {
    const PhpFrame* top = handler->stack_.top();
    if ((!top || top->call_ != call) && !handler->end_pending_fcalls(*call)) [[unlikely]] {
      return;
    }
    PhpFrame& frame = *handler->stack_.top();
    // After a bailout the engine ends the calls it abandoned, with neither a result nor an exception.
    if (!return_value && !EG(exception) && CG(unclean_shutdown)) [[unlikely]] {
      return handler->force_end(frame);
    }
    frame.return_value_ = EG(exception) ? nullptr : return_value;
    handler->leave(frame);
  });
}

[[gnu::always_inline]] inline void ExecHandler::enter(zend_execute_data& call, PhpFunction& function) {
  const PhpFunction::Plan& plan = function.plan;
  if (plan.property_get) [[unlikely]] {
    keep_reads_observed(call);
  }
  PhpFrame& frame = stack_.push(call, function);
  run(subscriptions(function).enter, plan.enter, frame);
  if (plan.named) run(plan.named->enter, frame);
  ++function.stats.calls;
  if (plan.timed) stack_.start_clock(frame);
}

[[gnu::always_inline]] inline void ExecHandler::leave(PhpFrame& frame) {
  const PhpFunction::Plan& plan = frame.function->plan;
  const Subscriptions& lists = subscriptions(*frame.function);
  if (frame.clock_running_) stack_.stop_clock(frame);
  // A callback that fails must not run twice for one call, when the frame it left behind is ended.
  if (!std::exchange(frame.leaving_, true)) {
    if (plan.named) run(plan.named->leave, frame);
    run(lists.leave, plan.leave, frame);
  }
  stack_.pop();
}

// Brings the frame of `until` to the top; false when it has none.
bool ExecHandler::end_pending_fcalls(const zend_execute_data& until) {
  if (registration_open_ || !is_reported_call(until)) return false;
  const PhpFunction& function = planned_record(*until.func);
  if (!function.plan.watched) return false;

  const PhpFrame* frame = stack_.top();
  while (frame && frame->call_ != &until) frame = frame->parent_;
  if (!frame && !CG(unclean_shutdown)) {
    YLOG(Warning, "PHP {} function {} is not in the call stack", function.is_internal() ? "internal" : "user",
         function.get_full_name());
  }
  while (frame && stack_.top() != frame) force_end(*stack_.top());
  return frame != nullptr;
}

void ExecHandler::force_end(PhpFrame& frame) {
  if (CG(unclean_shutdown)) {
    if (!std::exchange(bailout_seen_, true)) YLOG(Debug, "yent_bailout() requested");
    YLOG(Debug, "Forced end of the function {}", frame.function->get_full_name());
  } else {
    YLOG(Warning, "Forced end of the function {}", frame.function->get_full_name());
  }
  frame.live_ = false;
  frame.return_value_ = nullptr;
  leave(frame);
}

void ExecHandler::end_all_fcalls() {
  while (stack_.top() || stack_.recall_suspended_fiber()) force_end(*stack_.top());
}

}  // namespace Tessary
