#include "lumo/sql/lumo_pgsql_table_text.h"

#include <utility>

#include "core/php/yval.h"

namespace Lumo::Sql {

namespace {

using Tessary::view;

constexpr Scanner kDialect(Scanner::kPostgresql);

std::string literal(zval* value, Quoting quoting) {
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
    case IS_STRING: {
      const std::string_view string = view(Z_STR_P(value));
      if (quoting == Quoting::Raw) return std::string(string);
      if (quoting == Quoting::ConvertedForcingNull && string.empty()) return "NULL";
      // The server gets a text only up to its first NUL.
      if (quoting != Quoting::Escaped && string.substr(0, string.find('\0')).find('\\') != string.npos)
        text += 'E';
      kDialect.append_text(text, string);
      break;
    }
    default:
      break;
  }
  return text;
}

std::string identifier(std::string_view name, Quoting quoting) {
  if (quoting == Quoting::Raw) return std::string(name);
  std::string text = "\"";
  for (const char byte : name) text.append(byte == '"' ? 2 : 1, byte);
  return text += '"';
}

enum class Show : uint8_t { Columns, Values, Both, Conditions };

// The extension writes IS in a condition on a value that it holds as the text NULL, as it holds a converted
// null, or on true or false.
bool compares_with_is(zval* value, std::string_view shown, Quoting quoting) {
  if (quoting == Quoting::Converted || quoting == Quoting::ConvertedForcingNull) return shown == "NULL";
  ZVAL_DEREF(value);
  return Z_TYPE_P(value) == IS_TRUE || Z_TYPE_P(value) == IS_FALSE ||
         (Z_TYPE_P(value) == IS_STRING && view(Z_STR_P(value)) == "NULL");
}

// An element with an integer key has no column.
std::string list(zend_array* array, Show show, std::string_view separator, Quoting quoting) {
  std::string text;
  std::string_view before;
  YentArray(array).for_each([&](zend_long, const zend_string* column, zval* value) {
    if (!column && show != Show::Values) return;
    text += std::exchange(before, separator);
    if (show != Show::Values) text += identifier(view(column), quoting);
    if (show == Show::Columns) return;
    const std::string shown = literal(value, quoting);
    if (show == Show::Conditions) {
      text += compares_with_is(value, shown, quoting) ? " IS " : " = ";
    } else if (show == Show::Both) {
      text += " = ";
    }
    text += shown;
  });
  return text;
}

}  // namespace

std::string table_function_text(StatementType type, std::string_view table, zend_array* values,
                                zend_array* conditions, Quoting quoting) {
  const auto items = [quoting](zend_array* array, Show show, std::string_view separator) {
    return list(array, show, separator, quoting);
  };
  if (type == StatementType::INSERT) {
    if (zend_hash_num_elements(values) == 0) return fmt::format(R"(INSERT INTO "{}" DEFAULT VALUES)", table);
    return fmt::format(R"(INSERT INTO "{}" ({}) VALUES ({}))", table, items(values, Show::Columns, ", "),
                       items(values, Show::Values, ", "));
  }
  const std::string where = conditions ? items(conditions, Show::Conditions, " AND ") : std::string();
  if (type == StatementType::UPDATE) {
    return fmt::format(R"(UPDATE "{}" SET {} WHERE {})", table, items(values, Show::Both, ", "), where);
  }
  if (type == StatementType::SELECT) {
    // Without conditions it reads the whole table.
    return fmt::format(R"(SELECT * FROM "{}"{}{})", table, where.empty() ? "" : " WHERE ", where);
  }
  return fmt::format(R"(DELETE FROM "{}" WHERE {})", table, where);
}

}  // namespace Lumo::Sql
