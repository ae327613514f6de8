// How a MySQL or MariaDB server reads the first words of a text, for what they do to the session. Takes any
// bytes, on any thread.
#pragma once

#include <optional>
#include <string_view>

#include "lumo/sql/lumo_sql_scanner.h"

namespace Lumo::Sql {

// The server commits an open transaction before it runs such a statement, as it does before DDL.
bool causes_implicit_commit(std::string_view sql);
// The same of any statement of a text of several, as `dialect` parts them.
bool any_causes_implicit_commit(std::string_view sql, const Scanner& dialect);
// The mode that a "SET autocommit = ..." text sets; nothing for any other text.
std::optional<bool> autocommit_set_by(std::string_view sql);

}  // namespace Lumo::Sql
