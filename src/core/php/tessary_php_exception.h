// What the error hooks hand to the features: a PHP error and a thrown exception. Both are views, valid only
// during the callback, on the request thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/php/engine.h"
#include "core/php/tessary_stack_trace.h"

namespace Tessary {

// `exit` and the destruction of a fiber unwind the stack with marker objects, which sit where an exception
// would. They must never be reported or handed to PHP code.
inline bool is_throwable(const zend_object* object) {
  return object && instanceof_function(object->ce, zend_ce_throwable);
}

// Runs no script code. Empty when the script stored something that is not a string.
std::string_view exception_message(zend_object* exception);

// "WARNING", "USER ERROR", and so on; "UNKNOWN(3)" for a number that is not one type.
std::string php_error_type_str(int type);

struct PhpError {
  int type;
  std::string_view file;
  uint32_t line;
  std::string_view message;
};

struct PhpException {
  // `stack` is that of the throw; its top frame is enough unless `keep_trace` is set.
  PhpException(zend_object* exception, StackTrace stack, bool keep_trace);

  // For the log.
  std::string dump() const;

  std::string_view class_name;
  // Where it was thrown; empty and 0 when that was in an internal function.
  std::string_view file;
  uint32_t line = 0;
  // Empty unless the code is a string or an integer.
  std::string code;
  std::string_view message;
  // Empty when backtraces of exceptions are not collected.
  StackTrace trace;
};

}  // namespace Tessary
