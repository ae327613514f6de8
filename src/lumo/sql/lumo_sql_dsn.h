// Takes the passwords out of connection strings and leaves the rest as it is. A string that is not well
// formed may lose more. Takes any bytes, on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Lumo::Sql {

struct CleanDsn {
  std::string text;
  // What was taken out, as it was written and as the driver reads it.
  std::vector<std::string> secrets;
};

// Whether a connection setting of that name, in any case, holds a secret.
bool is_secret_setting(std::string_view key);

// "driver:key=value;key=value". After "pgsql:", also whatever `clean_pgsql_dsn` takes.
CleanDsn clean_pdo_dsn(std::string_view dsn);

// "key=value key='a value'", or a URI.
CleanDsn clean_pgsql_dsn(std::string_view dsn);

}  // namespace Lumo::Sql
