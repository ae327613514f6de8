#include "lumo/sql/lumo_sql_bound_params.h"

#include <utility>

#include "core/php/tessary_convert.h"
#include "core/php/tessary_guard.h"

namespace Lumo::Sql {

namespace {

// The engine warns of an object, and of a float that does not fit.
template <typename Number>
Number cast(zval* value, Number (*convert)(zval*)) {
  Number number{};
  if (Z_TYPE_P(value) <= IS_LONG) return convert(value);
  Tessary::guarded([&] { number = convert(value); });
  return number;
}

}  // namespace

void BoundParams::bind(Key key, zval* value, ParamType type) {
  BoundParam param =
      Z_ISREF_P(value) ? BoundParam{YVal(value), type, {}} : BoundParam{{}, type, show(value, type)};
  // The old one goes only once the map is whole again.
  std::swap(param, params_[std::move(key)]);
}

void BoundParams::bind_list(zend_array* values) {
  YentArray(values).for_each([&](zend_long index, const zend_string* name, zval* value) {
    if (!name) bind(index, value);
  });
}

void BoundParams::clear() {
  std::exchange(params_, {});
}

std::string BoundParams::substitute(std::string_view sql, const Scanner& scanner) const {
  if (params_.empty()) return std::string(sql);
  return scanner.substitute(sql, [&](const Placeholder& placeholder, std::string& text) {
    auto found = placeholder.name.empty() ? params_.end() : params_.find(std::string(placeholder.name));
    if (found == params_.end() && placeholder.index >= 0) found = params_.find(placeholder.index);
    if (found == params_.end()) return false;
    const BoundParam& param = found->second;
    text += param.variable.is_defined() ? show(Z_REFVAL_P(param.variable.get()), param.type) : param.shown;
    return true;
  });
}

std::string BoundParams::show(zval* value, ParamType type) const {
  switch (type) {
    case ParamType::INTEGER:
      return fmt::to_string(cast<zend_long>(value, [](zval* any) { return zval_get_long(any); }));
    case ParamType::DOUBLE:
      return fmt::format("{:g}", cast<double>(value, [](zval* any) { return zval_get_double(any); }));
    case ParamType::BOOLEAN:
      return cast<bool>(value, [](zval* any) { return zend_is_true(any); }) ? "1" : "0";
    case ParamType::BLOB:
      return "<blob>";
    case ParamType::STRING:
      break;
  }
  if (Z_TYPE_P(value) == IS_LONG) return fmt::format("'{}'", Z_LVAL_P(value));
  // Up to its first NUL.
  return fmt::format("'{}'", Tessary::yval_to_string(value, limit_).c_str());
}

}  // namespace Lumo::Sql
