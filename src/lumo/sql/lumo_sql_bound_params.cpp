#include "lumo/sql/lumo_sql_bound_params.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/php/tessary_convert.h"
#include "core/php/tessary_guard.h"
#include "core/tessary_settings.h"
#include "lumo/sql/lumo_sql_backtrace.h"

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

// No more than the report keeps of all its long texts together.
constexpr size_t kMaxShownBytes = size_t{16} << 20;

// Read at each value, so that a change during the request shows in the next one. The setting is in KiB; 0
// asks for a glimpse only, and a negative value for the default.
size_t shown_bytes() {
  const zend_long kibibytes = Tessary::settings.lumo.max_bound_value_size;
  if (kibibytes == 0) return 16;
  return kibibytes < 0 ? 1024 : std::min<size_t>(kibibytes, kMaxShownBytes / 1024) * 1024;
}

}  // namespace

void BoundParams::bind(Key key, zval* value, ParamType type) {
  BoundParam param{{}, type, false, {}};
  if (Z_ISREF_P(value)) {
    param.variable = YVal(value);
  } else {
    show(param.shown, value, type);
    param.object = is_object_text(value, type);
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

std::string BoundParams::substitute(std::string_view sql, std::optional<size_t> count) const {
  // Only a dialect's escape would change.
  if (params_.empty() && sql.find("??") == std::string_view::npos) return std::string(sql);
  return dialect_.substitute(
      sql,
      [&](const Placeholder& placeholder, std::string& text) {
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
      },
      count);
}

std::string BoundParams::cut_texts(std::string_view sql) const {
  return dialect_.cut_texts(sql, shown_bytes(), kCut);
}

bool BoundParams::shows_object() const {
  return std::ranges::any_of(params_, [](const auto& entry) {
    const BoundParam& param = entry.second;
    return param.variable.is_defined() ? is_object_text(Z_REFVAL_P(param.variable.get()), param.type)
                                       : param.object;
  });
}

void BoundParams::append_stand_in(std::string& text, const zend_object* object) {
  text += Tessary::object_stand_in(object);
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
    return;
  }
  const size_t limit = shown_bytes();
  if (Z_TYPE_P(value) == IS_OBJECT) {
    append_stand_in(text, Z_OBJ_P(value));
  } else if (Z_TYPE_P(value) == IS_DOUBLE) {
    // As the engine turns it into a text, by the precision setting, but with no request memory: a hook is
    // no guarded call.
    char real[ZEND_DOUBLE_MAX_LENGTH];
    zend_gcvt(Z_DVAL_P(value), EG(precision) ? static_cast<int>(EG(precision)) : 1, '.', 'E', real);
    dialect_.append_text(text, real);
  } else if (Z_TYPE_P(value) == IS_STRING && Z_STRLEN_P(value) <= limit) {
    dialect_.append_text(text, Tessary::view(Z_STR_P(value)));
  } else if (Z_TYPE_P(value) == IS_STRING) {
    // The character that the cut would split goes, as it does from a text that the driver wrote.
    const std::string_view whole = Tessary::view(Z_STR_P(value));
    std::string shown(
        whole.substr(0, dialect_.whole_characters(whole, limit - std::min(limit, kCut.size()))));
    dialect_.append_text(text, shown.append(kCut));
  } else {
    dialect_.append_text(text, Tessary::yval_to_string(value, limit));
  }
}

}  // namespace Lumo::Sql
