#include "core/php/tessary_php_function.h"

#include <fmt/format.h>

namespace Tessary {

PhpFunction::PhpFunction(const Key& key, bool closure) : key_(key) {
  const std::string_view shown = !key.name.empty() ? key.name : key.internal ? "{?}" : "{main}";
  full_name_ = key.scope.empty() ? std::string(shown) : fmt::format("{}::{}", key.scope, shown);
  key_.scope = get_full_name().substr(0, key.scope.size());
  key_.name = get_full_name().substr(full_name_.size() - key.name.size());

  if (key.name.empty()) {
    ident_ = key.filename;
  } else if (!closure) {
    ident_ = full_name_;
  } else if (!key.filename.empty()) {
    closure_ident_ = fmt::format("{}:{}", key.filename, key.line_start);
    ident_ = closure_ident_;
  }
}

}  // namespace Tessary
