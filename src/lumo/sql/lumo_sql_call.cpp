#include "lumo/sql/lumo_sql_call.h"

#include <dlfcn.h>

#include "core/php/tessary_guard.h"
#include "ycommon/ylogger.h"

namespace Lumo::Sql {

namespace {

zval* false_value() {
  static zval value;
  ZVAL_FALSE(&value);
  return &value;
}

// False after a bailout. A function that is disabled may have been replaced by one of the script's.
bool call_internal(const HashTable& functions, std::string_view name, zend_object* object,
                   std::span<zval> arguments, YVal& result) {
  auto* function = static_cast<zend_function*>(zend_hash_str_find_ptr(&functions, name.data(), name.size()));
  if (!function || function->type != ZEND_INTERNAL_FUNCTION) return true;
  const Tessary::GuardResult guard = Tessary::guarded([&] {
    zend_call_known_function(function, object, object ? object->ce : nullptr, result.get(),
                             static_cast<uint32_t>(arguments.size()), arguments.data(), nullptr);
  });
  if (guard.outcome != Tessary::GuardResult::Outcome::BailedOut) return true;
  // It may be half built.
  ZVAL_UNDEF(result.get());
  return false;
}

}  // namespace

std::optional<std::string_view> text_of(const zval* value) {
  return is_of(value, MAY_BE_STRING) ? std::optional(Tessary::view(Z_STR_P(value))) : std::nullopt;
}

std::optional<zend_long> integer_of(const zval* value) {
  return is_of(value, MAY_BE_LONG) ? std::optional(Z_LVAL_P(value)) : std::nullopt;
}

zend_array* array_of(const zval* value) {
  return is_of(value, MAY_BE_ARRAY) ? Z_ARRVAL_P(value) : nullptr;
}

std::optional<bool> flag_of(const zval* value) {
  switch (value ? Z_TYPE_P(value) : IS_UNDEF) {
    case IS_NULL:
    case IS_FALSE:
      return false;
    case IS_TRUE:
      return true;
    case IS_LONG:
      return Z_LVAL_P(value) != 0;
    // Not the engine's own test, which warns of NAN.
    case IS_DOUBLE:
      return Z_DVAL_P(value) != 0;
    case IS_STRING:
      return Z_STRLEN_P(value) > 1 || (Z_STRLEN_P(value) == 1 && Z_STRVAL_P(value)[0] != '0');
    default:
      return std::nullopt;
  }
}

std::optional<zend_long> integer_arg_of(const zval* value) {
  return is_of(value, kIntegerArg) ? std::optional(zval_get_long(value)) : std::nullopt;
}

Call::Call(const Tessary::PhpFrame& frame)
    : frame_(frame), subject_(frame.this_value()), result_(frame.return_value()) {
  if (EG(exception) && instanceof_function(EG(exception)->ce, zend_ce_exception)) result_ = false_value();
}

bool Call::take_subject(std::string_view parameter) {
  subject_ = require(0, MAY_BE_OBJECT | MAY_BE_RESOURCE, parameter);
  if (subject_) first_ = 1;
  return subject_ != nullptr;
}

zval* Call::variable(uint32_t index) const {
  if (index >= count()) return nullptr;
  zval* value = ZEND_CALL_VAR_NUM(frame_.execute_data(), first_ + index);
  return Z_ISUNDEF_P(value) ? nullptr : value;
}

zval* Call::arg(uint32_t index) const {
  zval* value = variable(index);
  if (value) ZVAL_DEREF(value);
  return value;
}

zval* Call::require(uint32_t index, Types types, std::string_view parameter) const {
  zval* value = arg(index);
  if (is_of(value, types)) return value;
  if (value) {
    YLOG(Debug, "Invalid `{}` argument", parameter);
  } else {
    YLOG(Debug, "Invalid number of arguments");
  }
  return nullptr;
}

bool Call::is_result_used() const {
  const zend_execute_data* execute_data = frame_.execute_data();
  return USED_RET();
}

YVal call_function(std::string_view name, std::span<zval> arguments) {
  YVal result;
  if (!call_internal(*EG(function_table), name, nullptr, arguments, result))
    YLOG(Error, "Failed to call `{}`", name);
  return result;
}

YVal call_function(std::string_view name, zval* argument) {
  return call_function(name, argument ? std::span(argument, 1) : std::span<zval>());
}

YVal call_method(zval* object, std::string_view name, std::string_view label, zval* argument) {
  YVal result;
  if (!is_of(object, MAY_BE_OBJECT)) return result;
  const zend_class_entry* base = Z_OBJCE_P(object);
  while (base->parent) base = base->parent;
  const std::span<zval> arguments = argument ? std::span(argument, 1) : std::span<zval>();
  if (!call_internal(base->function_table, name, Z_OBJ_P(object), arguments, result)) {
    YLOG(Error, "Failed to call {}", label);
  }
  return result;
}

YVal read_property(zval* object, std::string_view name) {
  YVal computed;
  const zval* value = nullptr;
  Tessary::guarded([&] {
    value = zend_read_property(Z_OBJCE_P(object), Z_OBJ_P(object), name.data(), name.size(), true,
                               computed.get());
  });
  return YVal(value);
}

void* module_symbol(std::string_view module, const char* symbol) {
  const auto* entry =
      static_cast<const zend_module_entry*>(zend_hash_str_find_ptr(&module_registry, module.data(), module.size()));
  if (!entry) return nullptr;
  return dlsym(entry->handle ? entry->handle : RTLD_DEFAULT, symbol);
}

std::string sqlstate_text(zend_array* error) {
  return fmt::format("SQLSTATE[{}] [{}] {}", text_of(zend_hash_index_find(error, 0)).value_or("?"),
                     integer_of(zend_hash_index_find(error, 1)).value_or(-1),
                     text_of(zend_hash_index_find(error, 2)).value_or(""));
}

}  // namespace Lumo::Sql
