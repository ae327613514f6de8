#include "lumo/sql/lumo_sql_bound_params.h"

#include <iterator>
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
  BoundParam param{{}, type, false, {}};
  if (Z_ISREF_P(value)) {
    param.variable = YVal(value);
  } else {
    show(param.shown, value, type);
  }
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

void BoundParams::send_apart(int64_t position) {
  if (const auto found = params_.find(position); found != params_.end()) found->second.sent_apart = true;
}

void BoundParams::clear_sent_apart() {
  for (auto& [key, param] : params_) param.sent_apart = false;
}

std::string BoundParams::substitute(std::string_view sql) const {
  if (params_.empty()) return std::string(sql);
  return dialect_.substitute(sql, [&](const Placeholder& placeholder, std::string& text) {
    auto found = placeholder.name.empty() ? params_.end() : params_.find(std::string(placeholder.name));
    if (found == params_.end() && placeholder.index >= 0) found = params_.find(placeholder.index);
    if (found == params_.end()) return false;
    const BoundParam& param = found->second;
    if (param.sent_apart) {
      text += "<blob>";
    } else if (param.variable.is_defined()) {
      show(text, Z_REFVAL_P(param.variable.get()), param.type);
    } else {
      text += param.shown;
    }
    return true;
  });
}

void BoundParams::show(std::string& text, zval* value, ParamType type) const {
  if (Z_TYPE_P(value) <= IS_NULL || type == ParamType::NULL_VALUE) {
    text += "NULL";
    return;
  }
  switch (type) {
    case ParamType::INTEGER_OR_TEXT:
      if (Z_TYPE_P(value) != IS_LONG) {
        const double real = cast<double>(value, [](zval* any) { return zval_get_double(any); });
        if (!ZEND_DOUBLE_FITS_LONG(real)) break;
      }
      [[fallthrough]];
    case ParamType::INTEGER:
      fmt::format_to(std::back_inserter(text), "{}",
                     cast<zend_long>(value, [](zval* any) { return zval_get_long(any); }));
      return;
    case ParamType::DOUBLE:
      return dialect_.append_real(text, cast<double>(value, [](zval* any) { return zval_get_double(any); }));
    case ParamType::BOOLEAN:
      return dialect_.append_truth(text, cast<bool>(value, [](zval* any) { return zend_is_true(any); }));
    case ParamType::BLOB:
      text += "<blob>";
      return;
    case ParamType::LONG_DATA:
      text += "''";
      return;
    case ParamType::STRING:
    case ParamType::NULL_VALUE:
      break;
  }
  if (Z_TYPE_P(value) == IS_LONG) {
    fmt::format_to(std::back_inserter(text), "'{}'", Z_LVAL_P(value));
  } else if (Z_TYPE_P(value) == IS_OBJECT) {
    // An anonymous class's name goes on after a NUL with the file that declares it.
    const std::string_view name = Tessary::view(Z_OBJCE_P(value)->name);
    fmt::format_to(std::back_inserter(text), "<object {}>", name.substr(0, name.find('\0')));
  } else if (Z_TYPE_P(value) == IS_DOUBLE) {
    // As the engine turns it into a text, by the precision setting.
    zend_string* real = zend_double_to_str(Z_DVAL_P(value));
    dialect_.append_text(text, Tessary::view(real));
    zend_string_release(real);
  } else if (Z_TYPE_P(value) == IS_STRING && (limit_ == 0 || Z_STRLEN_P(value) <= limit_)) {
    dialect_.append_text(text, Tessary::view(Z_STR_P(value)));
  } else {
    dialect_.append_text(text, Tessary::yval_to_string(value, limit_));
  }
}

}  // namespace Lumo::Sql
