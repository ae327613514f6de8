// What mysqli and PDO's MySQL driver share: a MySQL or MariaDB session as its server has it, from the status
// that the server sends with every reply, which mysqlnd keeps. Request thread only.
#pragma once

#include "lumo/sql/lumo_sql_queries.h"

namespace Lumo::Sql {

// Whether the server said of the connection's last statement that it used no index, or no good one.
bool used_no_index(Connection& connection);

// Reads the mode of the connection's last reply into its dialect. The connection must be a MySQL session.
void follow_sql_mode(Connection& connection);

// Whether the server had a transaction open after its last reply.
TransactionState mysql_transaction_state(Connection& connection);

}  // namespace Lumo::Sql
