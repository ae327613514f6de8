// PDO, whatever its driver. The values of an execution are read from PDO's own record of the statement once
// the driver has sent them, as the driver has made them of what the script bound.

#include <utility>

#include "lumo/sql/lumo_sql_handler.h"
#include "ycommon/yutils.h"

// After the engine's headers, which it needs.
#include <ext/pdo/php_pdo_driver.h>

namespace Lumo::Sql {

namespace {

using enum StatementType;

enum class Driver : uint8_t { OTHER, MYSQL, PGSQL, SQLITE };

using PgsqlStatus = int (*)(const void*);

struct PdoConnection : Connection {
  TransactionState transaction_state() override;
  // A COMMIT after a statement that left PostgreSQL's transaction failed rolls it back.
  void settle_commit(Statement& made) const;

  Driver kind = Driver::OTHER;
  // Whether PostgreSQL's transaction had failed after the last statement.
  bool failed = false;
  PgsqlStatus pgsql_status = nullptr;
};

struct PdoPrepared : Prepared {
  using Prepared::Prepared;

  // Made before an execution that may overwrite the bound variables.
  std::optional<std::string> text;
};

// As the emulation of prepared statements writes a value of each PDO::PARAM_ type.
ParamType get_param_type(zend_long type) {
  switch (PDO_PARAM_TYPE(type)) {
    case PDO_PARAM_NULL:
      return ParamType::NULL_VALUE;
    case PDO_PARAM_INT:
      return ParamType::INTEGER;
    case PDO_PARAM_LOB:
      return ParamType::BLOB;
    case PDO_PARAM_BOOL:
      return ParamType::BOOLEAN;
    default:
      return ParamType::STRING;
  }
}

// As a driver sends a value that it has bound natively, after it has converted it where it converts.
ParamType get_sent_type(const zval* value, zend_long type) {
  const ParamType declared = get_param_type(type);
  if (declared == ParamType::NULL_VALUE || declared == ParamType::BLOB) return declared;
  switch (Z_TYPE_P(value)) {
    case IS_LONG:
      return ParamType::INTEGER;
    case IS_DOUBLE:
      return ParamType::DOUBLE;
    case IS_FALSE:
    case IS_TRUE:
      return ParamType::BOOLEAN;
    default:
      return ParamType::STRING;
  }
}

struct DriverTraits {
  std::string_view name;
  Driver kind;
  // As PDO finds the placeholders for the driver, and as its database reads the rest.
  unsigned flags;
};

constexpr unsigned kPdo = Scanner::POSITIONAL_PLACEHOLDERS | Scanner::NAMED_PLACEHOLDERS;
// Drivers that take PDO's own reading of placeholders send "??" as a question mark; those that have their own
// send it as it is.
constexpr unsigned kPdoParser = kPdo | Scanner::ESCAPED_QUESTION_MARKS;
constexpr DriverTraits kDrivers[] = {
    {"mysql", Driver::MYSQL, Scanner::kMysql | kPdo},
    {"pgsql", Driver::PGSQL, Scanner::kPostgresql | kPdoParser},
    {"sqlite", Driver::SQLITE, Scanner::kSqlite | Scanner::SQLITE_PLACEHOLDERS | kPdo},
    {"oci", Driver::OTHER, Scanner::kOracle | kPdoParser},
    {"sqlsrv", Driver::OTHER, Scanner::kSqlServer | kPdoParser},
    {"dblib", Driver::OTHER, Scanner::kSqlServer | kPdoParser},
};
constexpr DriverTraits kOtherDriver = {"", Driver::OTHER, Scanner::kStandard | kPdoParser};

const DriverTraits& get_driver(std::string_view name) {
  for (const DriverTraits& driver : kDrivers) {
    if (YUtils::equals_ignore_case(name, driver.name)) return driver;
  }
  return kOtherDriver;
}

// PDO's record of a connection that it opened, from the object of the class that PDO made.
const pdo_dbh_t* pdo_connection_of(const zval* object) {
  if (!is_of(object, MAY_BE_OBJECT) || Z_OBJ_HT_P(object)->offset != XtOffsetOf(pdo_dbh_object_t, std))
    return nullptr;
  const pdo_dbh_t* inner = Z_PDO_DBH_P(object);
  return inner && inner->driver ? inner : nullptr;
}

// Through the driver's own answer, which reads what the driver keeps of the session (SQLite's asks its
// handle of the database); PostgreSQL's also tells a transaction that has failed, and a connection that is
// lost.
TransactionState PdoConnection::transaction_state() {
  const pdo_dbh_t* dbh = kind == Driver::OTHER ? nullptr : pdo_connection_of(&object);
  if (!dbh || !dbh->driver_data || !dbh->methods) return TransactionState::UNKNOWN;
  if (kind == Driver::PGSQL) {
    // The driver keeps its connection first in its data. The answer is one of libpq's PQTRANS_ values: a
    // connection still busy with a statement whose rows the page fetches one by one (PDO::ATTR_PREFETCH off)
    // says nothing of a transaction.
    const void* server = *static_cast<void* const*>(dbh->driver_data);
    const int status = pgsql_status && server ? pgsql_status(server) : -1;
    failed = status == 3;
    return status == 0                  ? TransactionState::NONE
           : status == 2 || status == 3 ? TransactionState::OPEN
                                        : TransactionState::UNKNOWN;
  }
  if (!dbh->methods->in_transaction) return TransactionState::UNKNOWN;
  return dbh->methods->in_transaction(const_cast<pdo_dbh_t*>(dbh)) ? TransactionState::OPEN
                                                                   : TransactionState::NONE;
}

void PdoConnection::settle_commit(Statement& made) const {
  if (kind == Driver::PGSQL && failed && made.succeeded() && commits(scanner, made.type, made.text))
    fail_as_rolled_back(made);
}

pdo_stmt_t* pdo_statement_of(const zval* object) {
  if (!is_of(object, MAY_BE_OBJECT) || Z_OBJ_HT_P(object)->offset != XtOffsetOf(pdo_stmt_t, std))
    return nullptr;
  pdo_stmt_t* statement = Z_PDO_STMT_P(object);
  return statement->dbh ? statement : nullptr;
}

pdo_bound_param_data& param_of(const zval* entry) {
  return *static_cast<pdo_bound_param_data*>(Z_PTR_P(entry));
}

template <typename Test>
bool any_param(const pdo_stmt_t& statement, Test test) {
  if (!statement.bound_params) return false;
  const zval* entry = nullptr;
  ZEND_HASH_FOREACH_VAL(statement.bound_params, entry) {
    if (test(param_of(entry))) return true;
  }
  ZEND_HASH_FOREACH_END();
  return false;
}

bool any_output(const pdo_stmt_t& statement) {
  return any_param(statement, [](const pdo_bound_param_data& param) {
    return (param.param_type & PDO_PARAM_INPUT_OUTPUT) != 0;
  });
}

// PDO sends the contents of a large object, which the report shows as "<blob>".
bool any_large_object(const pdo_stmt_t& statement) {
  return any_param(statement, [](const pdo_bound_param_data& param) {
    return PDO_PARAM_TYPE(param.param_type) == PDO_PARAM_LOB;
  });
}

// A native execution runs only with a value for each placeholder that the server found, which is one each
// when they are bound by position. Named ones PDO turned into question marks, each noted in its map.
std::optional<size_t> placeholders_of(const pdo_stmt_t& statement) {
  if (statement.bound_param_map) return zend_hash_num_elements(statement.bound_param_map);
  if (!statement.bound_params ||
      any_param(statement, [](const pdo_bound_param_data& param) { return param.name != nullptr; })) {
    return std::nullopt;
  }
  return zend_hash_num_elements(statement.bound_params);
}

int64_t get_affected_rows(zval* statement) {
  return integer_of(call_method(statement, "rowcount", "PDOStatement::rowCount()").get())
      .value_or(kUnknownRows);
}

// PDO itself refuses a commit outside a transaction, a transaction inside one and parameters that do not fit
// the statement, without asking the database; only then does its exception lack the error's details.
bool refused_by_pdo() {
  zend_object* exception = EG(exception);
  if (!exception || Tessary::view(exception->ce->name) != "PDOException") return false;
  zval object;
  ZVAL_OBJ(&object, exception);
  // Or one with 0 for the driver's code.
  const zend_array* info = array_of(read_property(&object, "errorInfo").get());
  return !info || integer_of(zend_hash_index_find(info, 1)).value_or(0) == 0;
}

class PdoHandler final : public Handler {
 public:
  explicit PdoHandler(Queries& collector)
      : Handler(
            collector, DriverType::PDO,
            Scanner(Scanner::kStandard | Scanner::POSITIONAL_PLACEHOLDERS | Scanner::NAMED_PLACEHOLDERS)) {
    using H = PdoHandler;
    static constexpr Hook<H> kHooks[] = {
        {"PDO::__construct", kAlways, &H::on_connect},
        {"PDO::connect", kAlways, &H::on_connect},
        {"PDO::beginTransaction", MAY_BE_BOOL, &H::on_transaction<BEGIN>},
        {"PDO::commit", kBefore, &H::on_enter_commit},
        {"PDO::commit", MAY_BE_BOOL, &H::on_transaction<COMMIT>},
        {"PDO::rollBack", MAY_BE_BOOL, &H::on_transaction<ROLLBACK>},
        {"PDO::prepare", MAY_BE_OBJECT, &H::on_prepare},
        {"PDO::query", kBefore, &H::on_enter_query},
        {"PDO::query", MAY_BE_FALSE | MAY_BE_OBJECT, &H::on_query<true>},
        {"PDO::exec", kBefore, &H::on_enter_query},
        {"PDO::exec", MAY_BE_FALSE | MAY_BE_LONG, &H::on_query<false>},
        {"PDOStatement::bindValue", MAY_BE_TRUE, &H::on_bind},
        {"PDOStatement::bindParam", MAY_BE_TRUE, &H::on_bind},
        {"PDOStatement::execute", kBefore, &H::on_enter_execute},
        {"PDOStatement::execute", MAY_BE_BOOL, &H::on_execute},
        {"PDOStatement::nextRowset", MAY_BE_BOOL, &H::on_next_rowset},
        {"Pdo\\Pgsql::copyFromArray", MAY_BE_BOOL, &H::on_copy<Copy::FROM, 2>},
        {"Pdo\\Pgsql::copyFromFile", MAY_BE_BOOL, &H::on_copy<Copy::FROM, 2>},
        {"Pdo\\Pgsql::copyToArray", MAY_BE_FALSE | MAY_BE_ARRAY, &H::on_copy<Copy::TO, 1>},
        {"Pdo\\Pgsql::copyToFile", MAY_BE_BOOL, &H::on_copy<Copy::TO, 2>},
        // PDO's older names for them, which its object of the pgsql driver has.
        {"PDO::pgsqlCopyFromArray", MAY_BE_BOOL, &H::on_copy<Copy::FROM, 2>},
        {"PDO::pgsqlCopyFromFile", MAY_BE_BOOL, &H::on_copy<Copy::FROM, 2>},
        {"PDO::pgsqlCopyToArray", MAY_BE_FALSE | MAY_BE_ARRAY, &H::on_copy<Copy::TO, 1>},
        {"PDO::pgsqlCopyToFile", MAY_BE_BOOL, &H::on_copy<Copy::TO, 2>},
    };
    install("PDO", kHooks);
  }

 private:
  std::string get_error_message(zval* subject) const override {
    if (refused_by_pdo()) return std::string(Tessary::exception_message(EG(exception)));
    const YVal info = call_method(subject, "errorinfo", "PDO[Statement]::errorInfo()");
    zend_array* error = array_of(info.get());
    if (!error || zend_hash_num_elements(error) < 3) return {};
    // An exception that did not come from the database says more than "no error" does.
    if (EG(exception) && text_of(zend_hash_index_find(error, 0)) == "00000") return {};
    // PDO's own, with no exception to tell it: the state, and what PDO adds, if anything. It may have failed
    // without saying why.
    if (!integer_of(zend_hash_index_find(error, 1))) {
      const auto state = text_of(zend_hash_index_find(error, 0)).value_or("00000");
      const auto detail = text_of(zend_hash_index_find(error, 2));
      if (state == "00000" && !detail) return {};
      return fmt::format("SQLSTATE[{}]{}{}", state, detail ? ": " : "", detail.value_or(""));
    }
    return sqlstate_text(error);
  }

  static Driver driver_of(const Prepared& prepared) {
    const auto connection = std::dynamic_pointer_cast<PdoConnection>(prepared.connection.lock());
    return connection ? connection->kind : Driver::OTHER;
  }

  // The values that PDO holds for the statement, as the driver sent them. SQLite keeps a value that an
  // execution leaves out, and so do its values here.
  static void read_values(const pdo_stmt_t& statement, PdoPrepared& prepared) {
    const Driver driver = driver_of(prepared);
    // Written as the session reads text now, which a statement since the last execution may have changed.
    if (const auto connection = prepared.connection.lock(); connection && connection->mysql) {
      follow_sql_mode(*connection);
      prepared.params.set_dialect(connection->scanner);
    }
    if (driver != Driver::SQLITE) prepared.params.clear();
    if (!statement.bound_params) return;
    const bool emulated = statement.supports_placeholders == PDO_PLACEHOLDER_NONE;
    const zval* entry = nullptr;
    ZEND_HASH_FOREACH_VAL(statement.bound_params, entry) {
      pdo_bound_param_data* param = &param_of(entry);
      // SQLite holds its values by number, and has none that the driver did not number.
      if (driver == Driver::SQLITE && param->paramno < 0) continue;
      zval* value = &param->parameter;
      ZVAL_DEREF(value);
      ParamType type = emulated ? get_param_type(param->param_type) : get_sent_type(value, param->param_type);
      zval sent;
      ZVAL_COPY_VALUE(&sent, value);
      // Which the driver sends as the text "t" or "f".
      if (driver == Driver::PGSQL && !emulated && type == ParamType::BOOLEAN) {
        ZVAL_CHAR(&sent, Z_TYPE_P(value) == IS_TRUE ? 't' : 'f');
        type = ParamType::STRING;
      }
      const bool by_number = !param->name || driver == Driver::SQLITE;
      prepared.params.bind(
          by_number ? BoundParams::Key(param->paramno) : std::string(Tessary::view(param->name)), &sent,
          type);
    }
    ZEND_HASH_FOREACH_END();
  }

  void on_connect(const Call& call) {
    note_password(call.arg(2));
    const auto given = text_of(call.arg(0));
    if (!given) return;
    std::string dsn = without_secrets(clean_pdo_dsn(*given));
    const zval* object = call.is_method() ? call.subject() : call.result();
    if (!is_of(object, MAY_BE_OBJECT)) return;
    const pdo_dbh_t* opened = pdo_connection_of(object);
    const DriverTraits& driver =
        get_driver(opened ? std::string_view(opened->driver->driver_name, opened->driver->driver_name_len)
                          : given->substr(0, given->find(':')));
    const auto connection = add_connection<PdoConnection>(object, std::move(dsn));
    connection->scanner = Scanner(driver.flags);
    connection->kind = driver.kind;
    connection->mysql = driver.kind == Driver::MYSQL;
    // libpq's, of the library that the driver uses.
    if (driver.kind == Driver::PGSQL) {
      connection->pgsql_status =
          reinterpret_cast<PgsqlStatus>(module_symbol("pdo_pgsql", "PQtransactionStatus"));
    }
  }

  // What the driver sends for the page, such as lastInsertId()'s query, can fail PostgreSQL's transaction
  // too: the state is read again before it is committed, by the call or by a text.
  void on_enter_commit(const Call& call) {
    const auto connection = queries.tracker.find<PdoConnection>(call.subject());
    if (connection && connection->kind == Driver::PGSQL) connection->transaction_state();
  }

  void on_enter_query(const Call& call) {
    const auto connection = queries.tracker.find<PdoConnection>(call.subject());
    if (!connection || connection->kind != Driver::PGSQL) return;
    const auto sql = text_of(call.arg(0));
    if (sql && commits(connection->scanner, connection->scanner.type_of(*sql), *sql))
      connection->transaction_state();
  }

  template <StatementType kType>
  void on_transaction(const Call& call) {
    const auto connection = refused_by_pdo() ? nullptr : connection_of<PdoConnection>(call.subject());
    if (!connection) return;
    Statement made = statement(call, connection, kType);
    settle(made, !call.failed(), call.subject());
    connection->settle_commit(made);
    finalize_query(std::move(made));
  }

  enum class Copy : uint8_t { FROM, TO };

  // The text that the driver sends, which reads its arguments as C strings. A file that it cannot open keeps
  // it from sending anything.
  template <Copy kDirection, uint32_t kSeparator>
  void on_copy(const Call& call) {
    const auto connection = connection_of(call.subject());
    const auto table = text_of(call.arg(0));
    if (!connection || !table) return;
    const auto c_string = [](std::string_view text) { return text.substr(0, text.find('\0')); };
    const std::string_view separator = text_of(call.arg(kSeparator)).value_or("");
    const std::string_view null_as = c_string(text_of(call.arg(kSeparator + 1)).value_or(""));
    const auto fields = text_of(call.arg(kSeparator + 2));
    std::string text = fmt::format(
        "COPY {}{}{}{} {} STDIN WITH DELIMITER E'{}' NULL AS E'{}'", c_string(*table), fields ? " (" : "",
        c_string(fields.value_or("")), fields ? ")" : "", kDirection == Copy::FROM ? "FROM" : "TO",
        separator.empty() ? '\t' : separator[0], null_as.empty() ? "\\\\N" : null_as);
    Statement made = statement(call, connection, OTHER, std::move(text));
    if (!settle(made, !call.failed(), call.subject())) {
      if (made.error.ends_with("Unable to open the file") ||
          made.error.ends_with("Unable to open the file for writing"))
        return;
    } else if (const zend_array* rows = array_of(call.result())) {
      made.set_affected_rows(zend_hash_num_elements(rows));
    }
    finalize_query(std::move(made));
  }

  void on_prepare(const Call& call) {
    const auto connection = connection_of(call.subject());
    const auto sql = text_of(call.arg(0));
    if (connection && sql) prepare<PdoPrepared>(call, connection, call.result(), *sql);
  }

  // `exec` sends the text as it is; `query` prepares it, and the driver reads its placeholders.
  template <bool kPrepares>
  void on_query(const Call& call) {
    const auto connection = connection_of<PdoConnection>(call.subject());
    const auto sql = text_of(call.arg(0));
    if (!connection || !sql) return;
    const auto count = integer_of(call.result());
    Statement made = query(call, connection, *sql);
    // What PDO's reading of the placeholders makes of the escapes, with no values.
    if (kPrepares) made.text = BoundParams(connection->scanner).substitute(*sql);
    const pdo_stmt_t* result = kPrepares ? pdo_statement_of(call.result()) : nullptr;
    if (settle(made, !call.failed(), call.subject()) &&
        knows_rows(connection->kind, made.type, result && result->column_count > 0)) {
      made.set_affected_rows(count ? *count : get_affected_rows(call.result()));
    }
    connection->settle_commit(made);
    finalize_or_hold(std::move(made));
  }

  // SQLite answers the changes of the last statement that made any, whatever ran since, and those of one that
  // gives rows only once the script has fetched them all.
  static bool knows_rows(Driver driver, StatementType type, bool gives_rows) {
    return driver != Driver::SQLITE || (!gives_rows && (type == INSERT || type == UPDATE || type == DELETE));
  }

  // PDO keeps what is bound; its time is that of the next execution.
  void on_bind(const Call& call) {
    if (const auto prepared = prepared_of(call.subject())) prepared->duration += call.duration();
  }

  // A variable bound for output is shown as it was before.
  void on_enter_execute(const Call& call) {
    const auto prepared = prepared_of<PdoPrepared>(call.subject());
    if (prepared && (prepared->type == COMMIT || prepared->type == OTHER)) {
      const auto connection = std::dynamic_pointer_cast<PdoConnection>(prepared->connection.lock());
      if (connection && connection->kind == Driver::PGSQL &&
          commits(connection->scanner, prepared->type, prepared->sql))
        connection->transaction_state();
    }
    const pdo_stmt_t* statement = prepared ? pdo_statement_of(call.subject()) : nullptr;
    if (!statement || array_of(call.arg(0)) || !any_output(*statement)) return;
    read_values(*statement, *prepared);
    prepared->text = prepared->params.substitute(prepared->sql);
  }

  void on_execute(const Call& call) {
    const auto prepared = prepared_of<PdoPrepared>(call.subject());
    if (!prepared) return;
    std::optional<std::string> text = std::exchange(prepared->text, std::nullopt);
    const pdo_stmt_t* statement = pdo_statement_of(call.subject());
    const auto connection = std::dynamic_pointer_cast<PdoConnection>(prepared->connection.lock());
    const Driver driver = connection ? connection->kind : Driver::OTHER;
    if (!text && statement) {
      read_values(*statement, *prepared);
      const bool emulated = statement->supports_placeholders == PDO_PLACEHOLDER_NONE;
      const bool mysql = driver == Driver::MYSQL;
      // Emulation turns an object into its text only for the statement that it sends, which PDO keeps. For
      // MySQL that text is taken as it is: PDO's own reading of it placed the values, which the driver
      // escaped for the session's character set and mode.
      const bool sent = !call.failed() && emulated && statement->active_query_string;
      if (sent && (prepared->params.shows_object() || (mysql && !any_large_object(*statement)))) {
        text = prepared->params.cut_texts(Tessary::view(statement->active_query_string));
      } else {
        const bool counted = mysql && !emulated && !call.failed();
        text =
            prepared->params.substitute(prepared->sql, counted ? placeholders_of(*statement) : std::nullopt);
      }
    }
    Statement made = execution(call, *prepared, std::move(text));
    if (settle(made, !call.failed(), call.subject()) &&
        knows_rows(driver, made.type, !statement || statement->column_count > 0)) {
      made.set_affected_rows(get_affected_rows(call.subject()));
    }
    if (connection) connection->settle_commit(made);
    finalize_or_hold(std::move(made));
  }

  // What the page sees of the later results of a procedure or a text of several, that one of them failed, is
  // what the report says of the whole statement.
  void on_next_rowset(const Call& call) {
    const pdo_stmt_t* statement = pdo_statement_of(call.subject());
    if (!statement || !statement->database_object_handle) return;
    zval owner;
    ZVAL_OBJ(&owner, statement->database_object_handle);
    const auto connection = queries.tracker.find<PdoConnection>(&owner);
    if (connection && oldest_held(*connection)) {
      settle_later_result(call, *connection, call.failed() ? get_error_message(call.subject()) : "");
    }
  }
};

}  // namespace

std::unique_ptr<Handler> make_pdo_handler(Queries& queries) {
  return std::make_unique<PdoHandler>(queries);
}

}  // namespace Lumo::Sql
