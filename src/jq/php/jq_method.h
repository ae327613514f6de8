// The border between a script and the job-queue client. Request thread only.
//
// A method's body fails by throwing a C++ exception, which the script gets as a PHP one. It may call the
// engine freely while it has no local that owns memory of ours; while it has one, only through `unwinding`.
#pragma once

#include <optional>
#include <string>

#include "core/php/tessary_guard.h"
#include "jq/jq_exception.h"

// Defines a method of a class in Orvane\JobQueue. Within the body, PHP's macros for methods work as usual.
#define JQ_METHOD(Class, method)                                                          \
  static void Class##_##method(INTERNAL_FUNCTION_PARAMETERS);                             \
  ZEND_METHOD(Orvane_JobQueue_##Class, method) {                                          \
    Tessary::JQ::run_method(execute_data->func->common.scope, #method,                    \
                            [&] { Class##_##method(INTERNAL_FUNCTION_PARAM_PASSTHRU); }); \
  }                                                                                       \
  static void Class##_##method(zend_execute_data* execute_data, [[maybe_unused]] zval* return_value)

// Takes the arguments as zend_parse_parameters does, or returns with the engine's error pending.
#define JQ_ARGUMENTS(...) \
  if (zend_parse_parameters(ZEND_NUM_ARGS(), __VA_ARGS__) == FAILURE) return

namespace Tessary::JQ {

// Set at module start.
zend_class_entry*& exception_class(Error code);

void run_method(const zend_class_entry* scope, const char* method, Body body) noexcept;

// Runs engine calls. If they bail out, the callers' destructors run before the bailout goes on. `body` must
// not throw.
void unwinding(Body body);

// These fill `result` with null where there is nothing.
void return_text(zval* result, const std::string* text);

inline void return_text(zval* result, const std::optional<std::string>& text) {
  return_text(result, text ? &*text : nullptr);
}

template <typename T>
void return_number(zval* result, const std::optional<T>& number) {
  if (number) {
    ZVAL_LONG(result, static_cast<zend_long>(*number));
  } else {
    ZVAL_NULL(result);
  }
}

}  // namespace Tessary::JQ
