// How a MySQL or MariaDB server reads the first words of a text, for what they do to the session. Takes any
// bytes, on any thread.
#pragma once

#include <optional>
#include <string_view>

namespace Lumo::Sql {

// The server commits an open transaction before it runs such a statement, as it does before DDL.
bool causes_implicit_commit(std::string_view sql);
// The mode that a "SET autocommit = ..." text sets; nothing for any other text.
std::optional<bool> autocommit_set_by(std::string_view sql);

}  // namespace Lumo::Sql
