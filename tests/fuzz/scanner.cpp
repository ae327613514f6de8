// The input is SQL text, read in every dialect, and a value written in each.

#include "fuzz.h"
#include "lumo/sql/lumo_sql_scanner.h"

void fuzz(std::string_view input) {
  using namespace Lumo::Sql;
  get_statement_type(input);

  constexpr unsigned kDialects[] = {Scanner::kMysql,  Scanner::kPostgresql, Scanner::kSqlite,
                                    Scanner::kOracle, Scanner::kSqlServer,  Scanner::kStandard};
  for (const unsigned dialect : kDialects) {
    // The sixteen values of the low four bits are each joined to the dialect.
    for (unsigned placeholders = 0; placeholders < 16; ++placeholders) {
      const Scanner scanner(dialect | placeholders);
      size_t end = 0;
      for (const Placeholder& placeholder : scanner.scan_params(input)) {
        // Placeholders come in order of position and may touch but not overlap, so end is where
        // the last one stopped.
        FUZZ_CHECK(placeholder.position >= end && placeholder.length > 0);
        end = placeholder.position + placeholder.length;
      }
      FUZZ_CHECK(end <= input.size());

      const auto as_itself = [&](const Placeholder& placeholder, std::string& text) {
        text += input.substr(placeholder.position, placeholder.length);
        return true;
      };
      // With every placeholder replaced by its own text, the result must equal the input byte for
      // byte.
      FUZZ_CHECK(scanner.substitute(input, as_itself) == input);

      // A value never reads as SQL: the placeholder after it is found.
      std::string text = "SELECT ";
      scanner.append_text(text, input);
      const size_t literal_end = text.size();
      text += " ?, :a, $1, ?1";
      const std::vector<Placeholder> after = scanner.scan_params(text);
      // The tail scanned alone must give as many placeholders as the whole text, so the literal
      // before it neither hides one nor adds one.
      FUZZ_CHECK(after.size() == scanner.scan_params(text.substr(literal_end)).size());
      FUZZ_CHECK(after.empty() || after[0].position > literal_end);
    }

    const Scanner scanner(dialect);
    size_t position = 0;
    for (size_t before = 0; !scanner.get_next_statement(input, position).empty(); before = position) {
      // Each statement must move position forward, or this loop would not end; an empty one stops
      // it.
      FUZZ_CHECK(position > before && position <= input.size());
    }
  }
}
