// The input is a connection string. Cleaning only takes away, and a password in front of it never stays.

#include "fuzz.h"
#include "lumo/sql/lumo_sql_dsn.h"

void fuzz(std::string_view input) {
  using namespace Lumo::Sql;
  FUZZ_CHECK(clean_pdo_dsn(input).text.size() <= input.size());
  FUZZ_CHECK(clean_pgsql_dsn(input).text.size() <= input.size());

  constexpr std::string_view kSecret = "hunter2";
  if (input.find("hunt") != std::string_view::npos) return;
  const auto hides = [&](CleanDsn (*clean)(std::string_view), std::string dsn) {
    return clean(dsn.append(input)).text.find(kSecret) == std::string::npos;
  };
  FUZZ_CHECK(hides(clean_pdo_dsn, "mysql:host=a;password=hunter2"));
  FUZZ_CHECK(hides(clean_pdo_dsn, "pgsql:host=a password=hunter2"));
  FUZZ_CHECK(hides(clean_pgsql_dsn, "host=a password=hunter2"));
  FUZZ_CHECK(hides(clean_pgsql_dsn, "postgresql://user:hunter2@host/"));
}
