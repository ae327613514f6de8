#include "lumo/sql/lumo_pgsql_table_text.h"

#include <utility>

#include "core/php/yval.h"

namespace Lumo::Sql {

namespace {

using Tessary::view;

constexpr Scanner kDialect(Scanner::kPostgresql);

std::string literal(zval* value) {
  ZVAL_DEREF(value);
  std::string text;
  switch (Z_TYPE_P(value)) {
    case IS_NULL:
      return "NULL";
    case IS_FALSE:
    case IS_TRUE:
      kDialect.append_truth(text, Z_TYPE_P(value) == IS_TRUE);
      break;
    case IS_LONG:
      return fmt::to_string(Z_LVAL_P(value));
    case IS_DOUBLE:
      // With the six decimals that the extension sends.
      return fmt::format("{:F}", Z_DVAL_P(value));
    case IS_STRING:
      kDialect.append_text(text, view(Z_STR_P(value)));
      break;
    default:
      break;
  }
  return text;
}

enum class Show : uint8_t { Columns, Values, Both };

// An element with an integer key has no column.
std::string list(zend_array* array, Show show, std::string_view separator) {
  std::string text;
  std::string_view before;
  YentArray(array).for_each([&](zend_long, const zend_string* column, zval* value) {
    if (!column && show != Show::Values) return;
    text += std::exchange(before, separator);
    if (show != Show::Values) text += fmt::format(R"("{}")", view(column));
    if (show == Show::Both) text += " = ";
    if (show != Show::Columns) text += literal(value);
  });
  return text;
}

}  // namespace

std::string table_function_text(StatementType type, std::string_view table, zend_array* values,
                                zend_array* conditions) {
  if (type == StatementType::INSERT) {
    if (zend_hash_num_elements(values) == 0) return fmt::format(R"(INSERT INTO "{}" DEFAULT VALUES)", table);
    return fmt::format(R"(INSERT INTO "{}" ({}) VALUES ({}))", table, list(values, Show::Columns, ", "),
                       list(values, Show::Values, ", "));
  }
  const std::string where = conditions ? list(conditions, Show::Both, " AND ") : std::string();
  if (type == StatementType::UPDATE) {
    return fmt::format(R"(UPDATE "{}" SET {} WHERE {})", table, list(values, Show::Both, ", "), where);
  }
  if (type == StatementType::SELECT) {
    // Without conditions it reads the whole table.
    return fmt::format(R"(SELECT * FROM "{}"{}{})", table, where.empty() ? "" : " WHERE ", where);
  }
  return fmt::format(R"(DELETE FROM "{}" WHERE {})", table, where);
}

}  // namespace Lumo::Sql
