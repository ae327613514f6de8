// The PHP class OrvaneSensitiveValue, which takes the place of a sensitive argument wherever arguments are
// handed out. Request thread only.
#pragma once

#include "core/php/yval.h"

namespace Tessary {

class SensitiveDataHandler {
 public:
  static void minit();

  static zend_class_entry* class_entry() { return class_entry_; }

  // Runs no PHP code, so it works while an exception is pending. Allocates request memory.
  static YVal wrap(zval* value);

 private:
  static inline zend_class_entry* class_entry_ = nullptr;
};

}  // namespace Tessary
