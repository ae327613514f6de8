// A call of a database function as its hook sees it, and the calls that a hook makes into the driver. Request
// thread only, inside the hook.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/php/tessary_php_frame.h"
#include "core/php/yval.h"

namespace Lumo::Sql {

// A set of the engine's MAY_BE_ bits.
using Types = uint32_t;

inline bool is_of(const zval* value, Types types) {
  return value && (types & 1U << Z_TYPE_P(value)) != 0;
}

// Nothing for a value that is missing or of another type.
std::optional<std::string_view> text_of(const zval* value);
std::optional<zend_long> integer_of(const zval* value);
zend_array* array_of(const zval* value);
// A scalar or null as a parameter of type bool takes it, without the strict types that would have refused it.
std::optional<bool> flag_of(const zval* value);
// The types that a parameter of type int takes: PHP turns a numeric string, a float, a bool or null into an
// integer, but leaves the argument as it was.
constexpr Types kIntegerArg = MAY_BE_NULL | MAY_BE_BOOL | MAY_BE_LONG | MAY_BE_DOUBLE | MAY_BE_STRING;
// Such an argument as the function took it. Nothing for a value that is missing or of another type.
std::optional<zend_long> integer_arg_of(const zval* value);

class Call {
 public:
  // The frame must be live.
  explicit Call(const Tessary::PhpFrame& frame);

  // Has a function's first argument stand for the object of a method, so that both forms number the other
  // arguments alike. False, and logged, when it is not an object or a resource.
  bool take_subject(std::string_view parameter);

  // The object of a method, or what stands for it.
  zval* subject() const { return subject_; }
  bool is_method() const { return frame_.this_value() != nullptr; }

  uint32_t count() const { return ZEND_CALL_NUM_ARGS(frame_.execute_data()) - first_; }
  // Null when it was not passed. Sensitive arguments are not hidden.
  zval* arg(uint32_t index) const;
  // The reference itself, for an argument passed by reference.
  zval* variable(uint32_t index) const;
  // Null, and logged, when it is missing or of another type. The driver has its own checks, so what reaches
  // a hook is the script's to pass: this is only logged at Debug.
  zval* require(uint32_t index, Types types, std::string_view parameter) const;

  // Null when the driver refused the call with an Error. When it ends in any other exception, the driver's
  // own or one that an error handler made of its warning, the result is false, as it would be without.
  zval* result() const { return result_; }
  bool failed() const { return is_of(result_, MAY_BE_FALSE); }
  bool is_result_used() const;
  YTime::Duration duration() const { return frame_.duration(); }

 private:
  const Tessary::PhpFrame& frame_;
  zval* subject_;
  zval* result_;
  uint32_t first_ = 0;
};

// These reach only the driver's own code, never a subclass's. They raise nothing and leave a pending
// exception as it is; the value is undefined when the driver refuses, as on a closed connection. `label` is
// for the log.
YVal call_function(std::string_view name, zval* argument);
YVal call_function(std::string_view name, std::span<zval> arguments);
YVal call_method(zval* object, std::string_view name, std::string_view label, zval* argument = nullptr);
YVal read_property(zval* object, std::string_view name);

// A function of the library that the PHP extension `module` was linked with: a shared extension's handle
// finds it among its own libraries, a built-in one among the process's. Null when there is none. Looked up for
// each use or connection, never kept for the process: a server that loads its modules again may place the
// library elsewhere while the records of the modules come back at the same addresses.
void* module_symbol(std::string_view module, const char* symbol);

// From an array of the state, the code and the message.
std::string sqlstate_text(zend_array* error);

}  // namespace Lumo::Sql
