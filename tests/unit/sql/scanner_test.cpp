#include <gtest/gtest.h>

#include "lumo/sql/lumo_sql_scanner.h"

namespace Lumo::Sql {
namespace {

using namespace std::string_view_literals;

TEST(Scanner, Classifies) {
  using enum StatementType;
  const std::pair<std::string_view, StatementType> cases[] = {
      {" \t\nselect 1", SELECT},
      {"select", SELECT},
      {"sel", OTHER},
      {"", OTHER},
      {"  ", OTHER},
      {"(SELECT 1)", OTHER},
      {"/**/ DROP", OTHER},
      {"start transaction", BEGIN},
      {"BEGIN WORK", BEGIN},
      {"CALLBACK", CALL},
      {"Replace x", REPLACE},
      {"alter", ALTER},
      {"grant", GRANT},
      {"rollback", ROLLBACK},
      {"drop", DROP},
      {"\xff\0select"sv, OTHER},
  };
  for (const auto& [sql, type] : cases) EXPECT_EQ(get_statement_type(sql), type) << sql;
}

TEST(Scanner, Substitutes) {
  constexpr unsigned kMarks = Scanner::POSITIONAL_PLACEHOLDERS;
  constexpr unsigned kNames = Scanner::NAMED_PLACEHOLDERS;
  constexpr unsigned kNumbers = Scanner::NUMBERED_PLACEHOLDERS;
  const struct {
    unsigned flags;
    std::string_view sql;
    std::string_view expected;
  } cases[] = {
      {kMarks, "? :a $1 ?", "<0> :a $1 <1>"},
      {kNames, "? :a_1 $1 :2", "? <0:a_1> $1 <1:2>"},
      {kNumbers, "? :a $12,$1 $0 $x $", "? :a <11>,<0> <-1> $x $"},
      {kNumbers, "$4294967297 $99999999999999999999", "<4294967296> <9223372036854775806>"},
      {kMarks | kNames, ":a ? :skipped ?", "<0:a> <1> :skipped <3>"},
      {kMarks, R"('?' "'?" \? ?? ??? ?)", R"('?' "'?" \? ?? ??<0> <1>)"},
      {kMarks, R"('\' ? '?)", R"('\' <0> '?)"},
      {kMarks, "?'x' ? ' ?", "<0>'x' ? ' <1>"},
      {kMarks, "-- ?\0?\\"sv, "-- <0>\0<1>\\"sv},
      {kNames, "x::int := :a:b :", "x::int := <0:a>:b :"},
  };
  for (const auto& [flags, sql, expected] : cases) {
    const auto show = [](const Placeholder& placeholder, std::string& text) {
      if (placeholder.name == ":skipped") return false;
      text += '<' + std::to_string(placeholder.index) + std::string(placeholder.name) + '>';
      return true;
    };
    EXPECT_EQ(Scanner(flags).substitute(sql, show), expected);
  }
}

TEST(Scanner, Splits) {
  const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
      {"BEGIN; SELECT 1 ;; SELECT 'a;b'", {"BEGIN", "SELECT 1 ", "SELECT 'a;b'"}},
      {R"(a\;b ";"; c 'd; e)", {R"(a\;b ";")", "c 'd; e"}},
      {"a;\n", {"a"}},
      {"a\\", {"a\\"}},
      {" ; ", {}},
  };
  for (const auto& [sql, expected] : cases) {
    std::vector<std::string_view> pieces;
    size_t position = 0;
    for (std::string_view piece; !(piece = Scanner::get_next_statement(sql, position)).empty();) {
      pieces.push_back(piece);
    }
    EXPECT_EQ(pieces, expected);
  }
}

}  // namespace
}  // namespace Lumo::Sql
