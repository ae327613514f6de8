#include "core/php/tessary_php_frame.h"

#include <zend_attributes.h>

#include <algorithm>

#include "core/php/tessary_sensitive_data.h"
#include "ycommon/ylogger.h"

namespace Tessary {

void PhpFrame::keep_variables() {
  if (!live_ || function->is_internal()) return;
  YLOG(Trace, "Disabling optimization for this frame");
  ZEND_ADD_CALL_FLAG(call_, ZEND_CALL_OBSERVED);
}

bool PhpFuncCallArgs::has_attribute(uint32_t index) const {
  const auto& function = call_->func->common;
  if (index >= function.num_args && !(function.fn_flags & ZEND_ACC_VARIADIC)) return false;
  return zend_get_parameter_attribute_str(function.attributes, ZEND_STRL("sensitiveparameter"),
                                          std::min(index, function.num_args)) != nullptr;
}

YVal PhpFuncCallArgs::get_function_call_args() const {
  const auto shown = [](zval* value, bool sensitive) {
    zval element;
    (sensitive ? SensitiveDataHandler::wrap(value) : YVal(value)).move_to(&element);
    return element;
  };
  YVal list;
  array_init_size(list.get(), count_ + named_count());
  for (uint32_t i = 0; i < count_; ++i) {
    zval element = shown(slot(i), is_sensitive(i));
    zend_hash_next_index_insert_new(Z_ARRVAL_P(list.get()), &element);
  }
  const bool hidden = named() && named_are_sensitive();
  for_each_named([&](const zend_string* name, zval* value) {
    zval element = shown(value, hidden);
    zend_hash_add_new(Z_ARRVAL_P(list.get()), const_cast<zend_string*>(name), &element);
  });
  return list;
}

}  // namespace Tessary
