#include "lumo/sql/lumo_sql_mysql.h"

// clang-format off: mysqlnd's headers need the engine's first.
#include "core/php/engine.h"
#include "ext/mysqli/php_mysqli_structs.h"
#include "ext/mysqlnd/mysqlnd.h"
#include "ext/mysqlnd/mysqlnd_reverse_api.h"
#include "ext/pdo/php_pdo_driver.h"
// clang-format on
#include "lumo/sql/lumo_sql_call.h"

namespace Lumo::Sql {

namespace {

// The table by which mysqlnd lets an extension find the connection behind its objects. Its function is looked
// up for each connection, never kept for the process: a server that loads its modules again may put mysqlnd
// elsewhere.
HashTable* reverse_apis(Connection& connection) {
  using ApiList = HashTable* (*)();
  if (!connection.mysqlnd_apis)
    connection.mysqlnd_apis = module_symbol("mysqlnd", "mysqlnd_reverse_api_get_api_list");
  return connection.mysqlnd_apis ? reinterpret_cast<ApiList>(connection.mysqlnd_apis)() : nullptr;
}

MYSQLND* mysqlnd_of(Connection& connection) {
  zval* object = &connection.object;
  HashTable* apis = reverse_apis(connection);
  if (!apis || Z_TYPE_P(object) != IS_OBJECT) return nullptr;
  MYSQLND* found = nullptr;
  ZEND_HASH_FOREACH_PTR(apis, void* entry) {
    const auto* api = static_cast<const MYSQLND_REVERSE_API*>(entry);
    if (api->conversion_cb && (found = api->conversion_cb(object))) break;
  }
  ZEND_HASH_FOREACH_END();
  return found && found->data ? found : nullptr;
}

// PDO's MySQL driver, asked of another driver's object or of one that never connected, would complain or
// fail.
bool has_mysql_driver(zval* object) {
  const pdo_dbh_t* dbh = Z_PDO_DBH_P(object);
  return dbh && dbh->driver && dbh->driver_data && std::string_view(dbh->driver->driver_name) == "mysql";
}

// mysqli's own converter throws at the page for a link that the page closed, which keeps no resource.
bool is_open_mysqli(zval* object) {
  const zend_object* link = Z_OBJ_P(object);
  return link->handlers->offset == XtOffsetOf(mysqli_object, zo) && Z_MYSQLI_P(object)->ptr;
}

const MYSQLND_CONN_DATA* session_of(Connection& connection) {
  if (Z_TYPE(connection.object) != IS_OBJECT ||
      (connection.driver == DriverType::PDO && !has_mysql_driver(&connection.object)) ||
      (connection.driver == DriverType::MYSQLI && !is_open_mysqli(&connection.object))) {
    return nullptr;
  }
  const MYSQLND* mysqlnd = mysqlnd_of(connection);
  return mysqlnd && mysqlnd->data->upsert_status && mysqlnd->data->error_info ? mysqlnd->data : nullptr;
}

// As the session's client writes text. mysqlnd's sets are records that it never frees, so the last one named
// is remembered.
Charset charset_of(const MYSQLND_CONN_DATA& session) {
  static const MYSQLND_CHARSET* known = nullptr;
  static Charset charset = Charset::BYTES;
  if (session.charset != known) {
    known = session.charset;
    charset = known && known->name ? charset_named(known->name) : Charset::BYTES;
  }
  return charset;
}

bool is_mysqli_stmt(const zend_class_entry* type) {
  for (; type; type = type->parent) {
    if (Tessary::view(type->name) == "mysqli_stmt") return true;
  }
  return false;
}

// Of the server's last reply.
std::optional<unsigned> server_status(Connection& connection) {
  const MYSQLND_CONN_DATA* session = session_of(connection);
  return session ? std::optional(session->upsert_status->server_status) : std::nullopt;
}

}  // namespace

bool used_no_index(Connection& connection) {
  const auto status = server_status(connection);
  return status && *status & (SERVER_QUERY_NO_GOOD_INDEX_USED | SERVER_QUERY_NO_INDEX_USED);
}

bool has_more_results(Connection& connection) {
  const auto status = server_status(connection);
  return status && *status & SERVER_MORE_RESULTS_EXISTS;
}

void follow_sql_mode(Connection& connection) {
  if (const MYSQLND_CONN_DATA* session = session_of(connection)) {
    const bool backslashes = !(session->upsert_status->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
    connection.scanner =
        connection.scanner.with(Scanner::BACKSLASH_ESCAPES, backslashes).with(charset_of(*session));
  }
}

std::optional<size_t> placeholders_of_mysqli_stmt(zval* object) {
  if (Z_TYPE_P(object) != IS_OBJECT || Z_OBJ_HANDLER_P(object, offset) != XtOffsetOf(mysqli_object, zo) ||
      !is_mysqli_stmt(Z_OBJCE_P(object))) {
    return std::nullopt;
  }
  const auto* resource = static_cast<const MYSQLI_RESOURCE*>(Z_MYSQLI_P(object)->ptr);
  const auto* statement = resource ? static_cast<const MY_STMT*>(resource->ptr) : nullptr;
  if (!statement || !statement->stmt || !statement->stmt->data) return std::nullopt;
  return statement->stmt->data->param_count;
}

TransactionState mysql_transaction_state(Connection& connection) {
  const auto status = server_status(connection);
  if (!status) return TransactionState::UNKNOWN;
  return *status & SERVER_STATUS_IN_TRANS ? TransactionState::OPEN : TransactionState::NONE;
}

}  // namespace Lumo::Sql
