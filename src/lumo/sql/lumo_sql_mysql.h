// What mysqli and PDO's MySQL driver share: a MySQL or MariaDB session as its server has it, from the status
// that the server sends with every reply, which mysqlnd keeps. Request thread only.
#pragma once

#include "lumo/sql/lumo_sql_queries.h"

namespace Lumo::Sql {

// Whether the server said of the connection's last statement that it used no index, or no good one.
bool used_no_index(Connection& connection);

// Whether the server has more results of the connection's last statement to send.
bool has_more_results(Connection& connection);

// Reads the mode of the connection's last reply, and the character set of its client, into its dialect. The
// connection must be a MySQL session.
void follow_sql_mode(Connection& connection);

// How many placeholders the server found in the text of a mysqli_stmt object, when it has prepared one.
std::optional<size_t> placeholders_of_mysqli_stmt(zval* object);

// Whether the server had a transaction open after its last reply.
TransactionState mysql_transaction_state(Connection& connection);

}  // namespace Lumo::Sql
