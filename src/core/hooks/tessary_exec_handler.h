// The function-call observer: tells the features of the calls they watch. Request thread only.
//
// At the first call of each function in a request the features' filters are asked about it. A function that
// none of them wants gets no handler from us, and its calls then cost nothing here. So a feature registers
// only in a request for which it has work, during activation or request start; every registration ends with
// the request.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "core/hooks/tessary_call_stack.h"
#include "core/php/tessary_function_registry.h"
#include "core/php/tessary_stack_trace.h"
#include "core/tessary_feature.h"
#include "ycommon/ystring_map.h"

namespace Tessary {

// A filter's answer.
enum class Watch : uint8_t {
  No,
  Calls,
  // Costs two clock readings a call.
  TimedCalls,
  // Counted and timed, but without the feature's callbacks until it asks for them with `follow`.
  StatsOnly,
};

// Asked once for each function and request, also for functions that only unobserved code calls. It must not
// call into the engine.
using FunctionFilter = std::function<Watch(PhpFunction&)>;

// Whatever it does that can bail out must be guarded.
using CallCallback = std::function<void(PhpFrame&, PhpFunction&)>;

struct NamedHooks {
  std::vector<CallCallback> enter;
  std::vector<CallCallback> leave;
};

class ExecHandler {
 public:
  void minit();
  void mshutdown();

  // Calls are observed while `tracing_enabled`, which must outlive the request, is set.
  void activate(const bool& tracing_enabled);
  void rinit();
  // The features have all registered: from now on a function that none of them wants is left alone.
  void close_registration();
  // Ends the calls still open, with their leave callbacks.
  void end_all_fcalls();
  void reset();

  // A feature's callbacks run for the functions that its filter selects, in the order of `Feature`.
  void addUserFunctionFilter(Feature feature, FunctionFilter filter);
  void addInternalFunctionFilter(Feature feature, FunctionFilter filter);
  void onEnterUserFunction(Feature feature, CallCallback callback);
  void onLeaveUserFunction(Feature feature, CallCallback callback);
  void onEnterAnyInternalFunction(Feature feature, CallCallback callback);
  void onLeaveAnyInternalFunction(Feature feature, CallCallback callback);

  // For a function that was selected with `StatsOnly` in this request. A call of it that is already in
  // progress gets a leave callback without an enter.
  void follow(Feature feature, PhpFunction& function);

  // By the exact full name, and needing no filter; such calls are timed. They run inside the callbacks
  // above: last at the enter and first at the leave.
  void onEnterInternalFunction(std::string_view name, CallCallback callback);
  void onLeaveInternalFunction(std::string_view name, CallCallback callback);

  // The filters' remembered verdicts are dropped at the next request start.
  void reset_user_function_filters();
  void reset_internal_function_filters();

  // From the call that runs now; empty when none does.
  StackTrace stack_trace(size_t max_frames = StackTrace::kMaxFrames);
  // From `frame`. For one that a fatal error cut short, as the stack stood at the error.
  StackTrace stack_trace(const PhpFrame& frame);

  // Called at a fatal error, while the engine's frames can still be walked.
  void remember_fatal_stack();

 private:
  friend class PhpFunctionTimersSuspender;

  // For user code, or for internal functions.
  struct Subscriptions {
    PerFeature<FunctionFilter> filter;
    PerFeature<CallCallback> enter;
    PerFeature<CallCallback> leave;
  };

  static bool observer_fcall_init(zend_execute_data* call);
  static void observer_begin(zend_execute_data* call);
  static void observer_end(zend_execute_data* call, zval* return_value);

  const Subscriptions& subscriptions(const PhpFunction& function) const {
    return function.is_internal() ? internal_ : user_;
  }

  PhpFunction& planned_record(const zend_function& function);
  void make_plan(PhpFunction& function);
  void enter(zend_execute_data& call, PhpFunction& function);
  void leave(PhpFrame& frame);
  bool end_pending_fcalls(const zend_execute_data& until);
  void force_end(PhpFrame& frame);

  static constexpr bool kNotTracing = false;

  const bool* tracing_enabled_ = &kNotTracing;
  CallStack stack_;
  Subscriptions user_;
  Subscriptions internal_;
  YUtils::StringMap<NamedHooks> named_;
  FunctionRegistry functions_;
  StackTrace fatal_stack_;
  uint64_t request_ = 0;
  bool registration_open_ = false;
  bool anything_watched_ = false;
  bool bailout_seen_ = false;
  bool user_verdicts_stale_ = false;
  bool internal_verdicts_stale_ = false;
};

// Keeps the time of a scope out of every function's times.
class PhpFunctionTimersSuspender {
 public:
  explicit PhpFunctionTimersSuspender(ExecHandler& handler) : stack_(handler.stack_) {}
  PhpFunctionTimersSuspender(const PhpFunctionTimersSuspender&) = delete;
  PhpFunctionTimersSuspender& operator=(const PhpFunctionTimersSuspender&) = delete;
  ~PhpFunctionTimersSuspender() { stack_.discount(YTime::monotonicClock() - start_); }

 private:
  CallStack& stack_;
  const YTime::Timestamp start_ = YTime::monotonicClock();
};

}  // namespace Tessary
