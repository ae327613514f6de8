// Reads SQL text as far as its first word, its quotes and its placeholders go. What comes of it is only
// shown, never executed. Takes any bytes, on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo::Sql {

// The numbers are those of the report.
enum class StatementType : uint8_t {
  SELECT,
  INSERT,
  UPDATE,
  REPLACE,
  DELETE,
  CREATE,
  ALTER,
  DROP,
  BEGIN,
  COMMIT,
  ROLLBACK,
  GRANT,
  CALL,
  OTHER,
};

// By what the text starts with, after white space; that need not be a whole word.
StatementType get_statement_type(std::string_view sql);

struct Placeholder {
  // With its colon; empty for "?" and "$1".
  std::string_view name;
  // Which of the values bound by position it stands for, from 0.
  int64_t index;
  size_t position;
  size_t length;
};

// Every dialect has single and double quotes, and outside them a backslash that makes the next byte
// ordinary. None has comments.
class Scanner {
 public:
  enum Flags : uint8_t {
    POSITIONAL_PLACEHOLDERS = 1,
    NUMBERED_PLACEHOLDERS = 2,
    NAMED_PLACEHOLDERS = 4,
  };

  constexpr explicit Scanner(unsigned flags) : flags_(flags) {}

  // The byte that ends a placeholder is passed over, even if it is a quote or would start another.
  std::vector<Placeholder> scan_params(std::string_view sql) const;

  // `append_value` adds what a placeholder stands for to the text, or answers false to leave it as written.
  std::string substitute(std::string_view sql,
                         const std::function<bool(const Placeholder&, std::string&)>& append_value) const;

  // The statement at `position`, without its semicolon, and moves past it. Empty when there is none left.
  static std::string_view get_next_statement(std::string_view sql, size_t& position);

 private:
  unsigned flags_;
};

}  // namespace Lumo::Sql
