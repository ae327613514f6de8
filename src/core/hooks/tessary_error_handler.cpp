#include "core/hooks/tessary_error_handler.h"

#include <zend_fibers.h>
#include <zend_observer.h>

#include "core/hooks/tessary_exec_handler.h"
#include "core/php/tessary_guard.h"
#include "core/tessary_request.h"
#include "core/tessary_settings.h"
#include "ycommon/ylogger.h"

namespace Tessary {

namespace {

ErrorHandler* handler = nullptr;
void (*previous_throw_hook)(zend_object*) = nullptr;

// A fiber that has just ended by throwing. The call that resumed it then throws the same exception again,
// and that is the next throw the hook sees. A fiber destroyed while suspended hands its exception on without
// a throw, and may be kept alive by its own code, so it is not marked: a later call on it throws anew. The
// mark is still checked against the throwing call, and dropped at the next throw whatever it finds.
const zend_fiber* ended_by_throwing = nullptr;

void fiber_destroyed(zend_fiber_context* context) {
  if (context->kind != zend_ce_fiber) return;
  const zend_fiber* fiber = zend_fiber_from_context(context);
  const bool passes_on =
      (fiber->flags & (ZEND_FIBER_FLAG_THREW | ZEND_FIBER_FLAG_DESTROYED)) == ZEND_FIBER_FLAG_THREW;
  ended_by_throwing = passes_on ? fiber : nullptr;
}

// Whether this throw passes on what a fiber threw, from its start(), resume() or throw().
bool is_passed_on() {
  const zend_fiber* fiber = std::exchange(ended_by_throwing, nullptr);
  const zend_execute_data* call = EG(current_execute_data);
  // The fiber may have been freed since; a live object at its address is a fiber that can be read.
  if (!fiber || !call || !call->func || ZEND_USER_CODE(call->func->type) || Z_TYPE(call->This) != IS_OBJECT ||
      Z_OBJ(call->This) != &fiber->std) {
    return false;
  }
  return fiber->context.status == ZEND_FIBER_STATUS_DEAD && fiber->flags & ZEND_FIBER_FLAG_THREW;
}

bool tracing() {
  const Request* request = Request::current();
  return request && request->tracing_enabled;
}

}  // namespace

void ErrorHandler::minit() {
  handler = this;
  zend_observer_error_register(error_cb);
  zend_observer_fiber_destroy_register(fiber_destroyed);
  previous_throw_hook = std::exchange(zend_throw_exception_hook, throw_exception_hook);
  YLOG(Verbose, "yent_exception_hook {} -> {}", fmt::ptr(previous_throw_hook),
       fmt::ptr(throw_exception_hook));
}

void ErrorHandler::mshutdown() {
  handler = nullptr;
  YLOG(Verbose, "yent_throw_exception_hook {} -> {}", fmt::ptr(zend_throw_exception_hook),
       fmt::ptr(previous_throw_hook));
  zend_throw_exception_hook = previous_throw_hook;
}

void ErrorHandler::reset() {
  for (const Feature feature : kFeatures) {
    error_callbacks_[feature] = nullptr;
    exception_callbacks_[feature] = nullptr;
  }
  exceptions_wanted_ = false;
  ended_by_throwing = nullptr;
}

void ErrorHandler::onError(Feature feature, std::function<void(const PhpError&)> callback) {
  error_callbacks_[feature] = std::move(callback);
}

void ErrorHandler::onException(Feature feature, std::function<void(const PhpException&)> callback) {
  exception_callbacks_[feature] = std::move(callback);
  exceptions_wanted_ = true;
}

void ErrorHandler::error_cb(int type, zend_string* file, uint32_t line, zend_string* message) {
  if (!handler) return;
  shielded([&] { handler->callErrorCallbacks({type & ~E_DONT_BAIL, view(file), line, view(message)}); });
}

void ErrorHandler::throw_exception_hook(zend_object* exception) {
  const bool passed_on = is_passed_on();
  if (handler && !passed_on && is_throwable(exception)) {
    shielded([&] { handler->callExceptionCallbacks(exception); });
  }
  if (previous_throw_hook) previous_throw_hook(exception);
}

void ErrorHandler::callErrorCallbacks(const PhpError& error) const {
  YLOG(Verbose, "ERROR: {} at {}:{}", error.message, error.file, error.line);
  if (!tracing()) return;
  if (error.type & E_FATAL_ERRORS) calls_.remember_fatal_stack();
  for (const auto& callback : error_callbacks_) {
    if (callback) callback(error);
  }
}

void ErrorHandler::callExceptionCallbacks(zend_object* exception) const {
  const bool wanted = exceptions_wanted_ && tracing();
  if (!wanted && !YLogger::enabled(YLogger::Level::Verbose)) return;

  const bool keep_trace = settings.lumo.collect_backtrace.exceptions;
  const PhpException snapshot(exception, calls_.stack_trace(keep_trace ? StackTrace::kMaxFrames : 1),
                              keep_trace);
  YLOG(Verbose, "EXCEPTION: {}", snapshot.dump());
  if (!wanted) return;
  for (const auto& callback : exception_callbacks_) {
    if (callback) callback(snapshot);
  }
}

}  // namespace Tessary
