#include "lumo/sql/lumo_sql_scanner.h"

#include <algorithm>
#include <utility>

#include "ycommon/yutils.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

constexpr std::pair<std::string_view, StatementType> kKeywords[] = {
    {"SELECT", SELECT}, {"INSERT", INSERT},     {"UPDATE", UPDATE}, {"REPLACE", REPLACE}, {"DELETE", DELETE},
    {"CREATE", CREATE}, {"ALTER", ALTER},       {"DROP", DROP},     {"BEGIN", BEGIN},     {"START", BEGIN},
    {"COMMIT", COMMIT}, {"ROLLBACK", ROLLBACK}, {"GRANT", GRANT},   {"CALL", CALL},
};

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kNameBytes = "abcdefghijklmnopqrstuvwxyz_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

size_t end_of_run(std::string_view sql, size_t start, std::string_view bytes) {
  return std::min(sql.find_first_not_of(bytes, start), sql.size());
}

// Where what starts at `position` ends: a quoted string, an escaped byte, or a plain one.
size_t skip(std::string_view sql, size_t position) {
  const char byte = sql[position];
  size_t last = position;
  if (byte == '\'' || byte == '"') last = sql.find(byte, position + 1);
  if (byte == '\\') last = position + 1;
  return last < sql.size() ? last + 1 : sql.size();
}

}  // namespace

StatementType get_statement_type(std::string_view sql) {
  sql.remove_prefix(end_of_run(sql, 0, YUtils::kWhitespace));
  for (const auto& [keyword, type] : kKeywords) {
    if (YUtils::equals_ignore_case(sql.substr(0, keyword.size()), keyword)) return type;
  }
  return OTHER;
}

std::vector<Placeholder> Scanner::scan_params(std::string_view sql) const {
  std::vector<Placeholder> found;
  int64_t counter = 0;
  for (size_t start = 0; start < sql.size();) {
    size_t end = start + 1;
    if (sql[start] == '?' && flags_ & POSITIONAL_PLACEHOLDERS) {
      if (!sql.substr(end).starts_with('?')) found.push_back({{}, counter++, start, 1});
    } else if (sql[start] == ':' && flags_ & NAMED_PLACEHOLDERS) {
      end = end_of_run(sql, end, kNameBytes);
      if (end > start + 1) found.push_back({sql.substr(start, end - start), counter++, start, end - start});
    } else if (sql[start] == '$' && flags_ & NUMBERED_PLACEHOLDERS) {
      end = end_of_run(sql, end, kDigits);
      const std::string_view digits = sql.substr(start + 1, end - start - 1);
      if (!digits.empty()) found.push_back({{}, YUtils::to_long(digits) - 1, start, end - start});
    } else {
      start = skip(sql, start);
      continue;
    }
    start = end + 1;
  }
  return found;
}

std::string Scanner::substitute(
    std::string_view sql, const std::function<bool(const Placeholder&, std::string&)>& append_value) const {
  std::string text;
  text.reserve(sql.size());
  size_t copied = 0;
  for (const Placeholder& placeholder : scan_params(sql)) {
    text += sql.substr(copied, placeholder.position - copied);
    copied = placeholder.position + (append_value(placeholder, text) ? placeholder.length : 0);
  }
  text += sql.substr(copied);
  return text;
}

std::string_view Scanner::get_next_statement(std::string_view sql, size_t& position) {
  if (position >= sql.size()) return {};
  const size_t start = end_of_run(sql, position, "; \t\n\v\f\r");
  size_t end = start;
  while (end < sql.size() && sql[end] != ';') end = skip(sql, end);
  position = std::min(end + 1, sql.size());
  return sql.substr(start, end - start);
}

}  // namespace Lumo::Sql
