#include "core/php/tessary_php_exception.h"

#include <array>
#include <bit>

#include "core/php/yval.h"

namespace Tessary {

namespace {

// Reads the slot itself: a subclass can put a hook or __get in the way of an ordinary read.
const zval* declared_property(zend_object* exception, zend_known_string_id name) {
  const zend_class_entry* base = zend_get_exception_base(exception);
  const auto* info =
      static_cast<zend_property_info*>(zend_hash_find_ptr(&base->properties_info, ZSTR_KNOWN(name)));
  zval* value = OBJ_PROP(exception, info->offset);
  ZVAL_DEREF(value);
  return value;
}

}  // namespace

std::string_view exception_message(zend_object* exception) {
  const zval* message = declared_property(exception, ZEND_STR_MESSAGE);
  return view(Z_TYPE_P(message) == IS_STRING ? Z_STR_P(message) : nullptr);
}

std::string php_error_type_str(int type) {
  // By bit number, from E_ERROR.
  static constexpr std::array kNames = {"ERROR",
                                        "WARNING",
                                        "PARSE",
                                        "NOTICE",
                                        "CORE ERROR",
                                        "CORE WARNING",
                                        "COMPILE ERROR",
                                        "COMPILE WARNING",
                                        "USER ERROR",
                                        "USER WARNING",
                                        "USER NOTICE",
                                        "STRICT",
                                        "RECOVERABLE ERROR",
                                        "DEPRECATED",
                                        "USER DEPRECATED"};
  const auto bits = static_cast<unsigned>(type);
  if (!std::has_single_bit(bits) || bits > E_USER_DEPRECATED) return fmt::format("UNKNOWN({})", type);
  return kNames[std::countr_zero(bits)];
}

PhpException::PhpException(zend_object* exception, StackTrace stack, bool keep_trace)
    : class_name(view(exception->ce->name)), message(exception_message(exception)) {
  const zval* code_value = declared_property(exception, ZEND_STR_CODE);
  if (Z_TYPE_P(code_value) == IS_STRING) code = view(Z_STR_P(code_value));
  if (Z_TYPE_P(code_value) == IS_LONG) code = fmt::to_string(Z_LVAL_P(code_value));

  if (!stack.empty()) {
    file = stack.frames().front().file;
    line = stack.frames().front().line;
  }
  if (keep_trace) trace = std::move(stack);
}

std::string PhpException::dump() const {
  std::string text = fmt::format(" {}", class_name);
  if (!code.empty()) text += fmt::format(" code: '{}'", code);
  if (!message.empty()) text += fmt::format(", msg: '{}'", message);
  if (!file.empty()) text += fmt::format(" at {}:{}", file, line);
  return text + trace.dump();
}

}  // namespace Tessary
