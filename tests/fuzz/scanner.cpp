// The input is SQL text, read in every dialect.

#include "fuzz.h"
#include "lumo/sql/lumo_sql_scanner.h"

void fuzz(std::string_view input) {
  using namespace Lumo::Sql;
  get_statement_type(input);

  for (unsigned flags = 0; flags < 8; ++flags) {
    const Scanner scanner(flags);
    size_t end = 0;
    for (const Placeholder& placeholder : scanner.scan_params(input)) {
      FUZZ_CHECK(placeholder.position >= end && placeholder.length > 0);
      end = placeholder.position + placeholder.length;
    }
    FUZZ_CHECK(end <= input.size());

    const auto as_itself = [&](const Placeholder& placeholder, std::string& text) {
      text += input.substr(placeholder.position, placeholder.length);
      return true;
    };
    FUZZ_CHECK(scanner.substitute(input, as_itself) == input);
  }

  size_t position = 0;
  for (size_t before = 0; !Scanner::get_next_statement(input, position).empty(); before = position) {
    FUZZ_CHECK(position > before);
  }
}
