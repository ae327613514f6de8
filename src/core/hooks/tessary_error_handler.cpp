#include "core/hooks/tessary_error_handler.h"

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

bool tracing() {
  const Request* request = Request::current();
  return request && request->tracing_enabled;
}

}  // namespace

void ErrorHandler::minit() {
  handler = this;
  zend_observer_error_register(error_cb);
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
  if (handler && is_throwable(exception)) shielded([&] { handler->callExceptionCallbacks(exception); });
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
