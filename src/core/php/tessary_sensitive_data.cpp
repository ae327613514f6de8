#include "core/php/tessary_sensitive_data.h"

#include "core/php/sensitive_value_arginfo.h"

namespace Tessary {

void SensitiveDataHandler::minit() {
  class_entry_ = register_class_OrvaneSensitiveValue();
}

YVal SensitiveDataHandler::wrap(zval* value) {
  YVal wrapper;
  object_init_ex(wrapper.get(), class_entry_);
  zval* property = OBJ_PROP_NUM(Z_OBJ_P(wrapper.get()), 0);
  ZVAL_COPY_DEREF(property, value);
  Z_PROP_FLAG_P(property) = 0;
  return wrapper;
}

}  // namespace Tessary

ZEND_METHOD(OrvaneSensitiveValue, __construct) {
  zval* value = nullptr;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_ZVAL(value)
  ZEND_PARSE_PARAMETERS_END();
  zend_update_property(Z_OBJCE_P(ZEND_THIS), Z_OBJ_P(ZEND_THIS), ZEND_STRL("value"), value);
}

ZEND_METHOD(OrvaneSensitiveValue, getValue) {
  ZEND_PARSE_PARAMETERS_NONE();
  zval unused;
  RETURN_COPY(
      zend_read_property(Z_OBJCE_P(ZEND_THIS), Z_OBJ_P(ZEND_THIS), ZEND_STRL("value"), false, &unused));
}

ZEND_METHOD(OrvaneSensitiveValue, __debugInfo) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_EMPTY_ARRAY();
}
