// The sqlite3 extension. The rows of a result are counted as the script fetches them.

#include <utility>

#include "lumo/sql/lumo_sql_handler.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

struct SqliteResult : Resource {
  explicit SqliteResult(Statement& producer) : statement(&producer) {}

  // The last run of the statement, which resetting the result runs again.
  Statement* statement;
  // Reset since: SQLite runs the statement again only when the next row is fetched.
  bool reset = false;
};

std::string get_param_name(std::string_view name) {
  return fmt::format("{}{}", name.starts_with(':') || name.starts_with('@') ? "" : ":", name);
}

// From the SQLITE3_ constants. Without one, the extension takes the type of the argument as it is bound: a
// value has its own, a variable bound by reference is a text, converted at each execution. A null is bound as
// a null whatever the type.
ParamType get_param_type(const zval* type, const zval* argument) {
  if (!type) {
    const auto kind = Z_TYPE_P(argument);
    return kind == IS_DOUBLE                     ? ParamType::DOUBLE
           : kind >= IS_FALSE && kind <= IS_LONG ? ParamType::INTEGER
                                                 : ParamType::STRING;
  }
  switch (integer_arg_of(type).value_or(0)) {
    case 1:
      return ParamType::INTEGER;
    case 2:
      return ParamType::DOUBLE;
    case 4:
      return ParamType::BLOB;
    case 5:
      return ParamType::NULL_VALUE;
    default:
      return ParamType::STRING;
  }
}

// The functions of the SQLite library that the extension uses, which need not be the first one that the
// process has loaded. A shared extension's handle finds them among what it was linked with; a built-in one
// has none, and they are then those of the process. Looked up at each use, as a server that starts its
// modules again may load the extension elsewhere.
struct SqliteLibrary {
  char* (*expand)(void*) = nullptr;
  void (*release)(void*) = nullptr;
};

SqliteLibrary find_sqlite_library() {
  return {reinterpret_cast<char* (*)(void*)>(module_symbol("sqlite3", "sqlite3_expanded_sql")),
          reinterpret_cast<void (*)(void*)>(module_symbol("sqlite3", "sqlite3_free"))};
}

// SQLite's own text of a prepared statement with the values that it holds. The extension keeps SQLite's
// handle of the statement first in the memory before the object, and has it while the statement is open.
// Nothing when the library's functions are not to be found.
std::optional<std::string> get_expanded_sql(const zval* statement) {
  const SqliteLibrary library = find_sqlite_library();
  const zend_object* object = Z_OBJ_P(statement);
  if (!library.expand || !library.release || object->handlers->offset < static_cast<int>(sizeof(void*)))
    return std::nullopt;
  void* handle =
      *reinterpret_cast<void* const*>(reinterpret_cast<const char*>(object) - object->handlers->offset);
  char* text = handle ? library.expand(handle) : nullptr;
  if (!text) return std::nullopt;
  std::string copy(text);
  library.release(text);
  return copy;
}

// The extension keeps the database's handle after a flag, at the start of the memory before the object.
struct DatabaseHead {
  int initialised;
  void* handle;
};

struct SqliteConnection : Connection {
  TransactionState transaction_state() override {
    if (Z_TYPE(object) != IS_OBJECT) return TransactionState::UNKNOWN;
    const zend_object* database = Z_OBJ(object);
    const int offset = database->handlers->offset;
    if (offset < static_cast<int>(sizeof(DatabaseHead))) return TransactionState::UNKNOWN;
    const auto* head =
        reinterpret_cast<const DatabaseHead*>(reinterpret_cast<const char*>(database) - offset);
    if (!head->initialised || !head->handle || !autocommit) return TransactionState::UNKNOWN;
    return autocommit(head->handle) ? TransactionState::NONE : TransactionState::OPEN;
  }

  // sqlite3_get_autocommit() of the library that the extension uses, looked up for each connection.
  using Autocommit = int (*)(void*);
  const Autocommit autocommit =
      reinterpret_cast<Autocommit>(module_symbol("sqlite3", "sqlite3_get_autocommit"));
};

// A query whose result the script does not use gives false even when it went well.
bool query_succeeded(const Call& call) {
  if (!call.failed()) return true;
  if (EG(exception) || call.is_result_used()) return false;
  return integer_of(call_method(call.subject(), "lasterrorcode", "`SQLite3::lastErrorCode`").get()) == 0;
}

class SqliteHandler final : public Handler {
 public:
  explicit SqliteHandler(Queries& collector)
      : Handler(collector, DriverType::SQLITE,
                Scanner(Scanner::kSqlite | Scanner::POSITIONAL_PLACEHOLDERS | Scanner::NAMED_PLACEHOLDERS |
                        Scanner::SQLITE_PLACEHOLDERS)) {
    using H = SqliteHandler;
    static constexpr Hook<H> kHooks[] = {
        {"SQLite3::__construct", kAlways, &H::on_open},
        {"SQLite3::open", kAlways, &H::on_open},
        {"SQLite3::close", MAY_BE_TRUE, &H::on_close},
        {"SQLite3::exec", MAY_BE_BOOL, &H::on_query<Kind::Exec>},
        {"SQLite3::query", MAY_BE_FALSE | MAY_BE_OBJECT, &H::on_query<Kind::Query>},
        {"SQLite3::querySingle", MAY_BE_ANY, &H::on_query<Kind::Single>},
        {"SQLite3::prepare", MAY_BE_OBJECT, &H::on_prepare},
        {"SQLite3Stmt::__construct", kAlways, &H::on_stmt_construct},
        {"SQLite3Stmt::bindParam", MAY_BE_TRUE, &H::on_stmt_bind},
        {"SQLite3Stmt::bindValue", MAY_BE_TRUE, &H::on_stmt_bind},
        {"SQLite3Stmt::clear", MAY_BE_TRUE, &H::on_stmt_clear},
        {"SQLite3Stmt::close", MAY_BE_TRUE, &H::on_release},
        {"SQLite3Stmt::execute", MAY_BE_FALSE | MAY_BE_OBJECT, &H::on_stmt_execute},
        {"SQLite3Stmt::reset", kAlways, &H::on_stmt_reset},
        {"SQLite3Result::fetchArray", MAY_BE_ARRAY | MAY_BE_FALSE, &H::on_result_fetch_array},
        {"SQLite3Result::finalize", MAY_BE_TRUE, &H::on_release},
        {"SQLite3Result::reset", MAY_BE_TRUE, &H::on_result_reset},
    };
    install("sqlite3", kHooks);
  }

 private:
  enum class Kind : uint8_t { Exec, Query, Single };

  std::string_view log_name(std::string_view function) const override { return function; }

  std::string get_error_message(zval* database) const override {
    return std::string(call_method(database, "lasterrormsg", "`SQLite3::lastErrorMsg`").asString().view());
  }

  void finish(const Call& call, Connection& connection, Statement&& made, bool succeeded) {
    const bool changes = made.type == INSERT || made.type == UPDATE || made.type == DELETE;
    if (settle(made, succeeded, &connection.object) && changes && made.affected_rows < 0) {
      const YVal count = call_method(&connection.object, "changes", "`SQLite3::changes`");
      made.set_affected_rows(integer_of(count.get()).value_or(kUnknownRows));
    }
    Statement* reported = finalize_query(std::move(made));
    if (reported && !changes && is_of(call.result(), MAY_BE_OBJECT)) {
      queries.tracker.attach(call.result(), std::make_shared<SqliteResult>(*reported));
    }
  }

  void on_open(const Call& call) {
    note_password(call.arg(2));
    // An object that is open refuses to open another file, and goes on with its own.
    const auto current = queries.tracker.find<Connection>(call.subject());
    if (EG(exception) && current && !current->closed) return;
    add_connection(call.subject(), fmt::format("sqlite3:{}", text_of(call.arg(0)).value_or("")),
                   std::make_shared<SqliteConnection>());
  }

  template <Kind kKind>
  void on_query(const Call& call) {
    const auto connection = connection_of(call.subject());
    const auto sql = connection ? text_of(call.require(0, MAY_BE_STRING, "$query")) : std::nullopt;
    if (!sql) return;
    Statement made = query(call, connection, *sql);
    if (kKind == Kind::Single && !call.failed()) {
      const zend_array* row = array_of(call.result());
      const bool none = row ? zend_hash_num_elements(row) == 0 : is_of(call.result(), MAY_BE_NULL);
      made.set_affected_rows(none ? 0 : 1);
    }
    finish(call, *connection, std::move(made), kKind == Kind::Exec ? !call.failed() : query_succeeded(call));
  }

  void record_prepare(const Call& call, const zval* database, const zval* owner, uint32_t sql_index) {
    const auto connection = connection_of(database);
    const auto sql = connection ? text_of(call.require(sql_index, MAY_BE_STRING, "$query")) : std::nullopt;
    if (sql) prepare(call, connection, owner, *sql);
  }

  void on_prepare(const Call& call) { record_prepare(call, call.subject(), call.result(), 0); }

  void on_stmt_construct(const Call& call) {
    const zval* database = call.require(0, MAY_BE_OBJECT, "$sqlite");
    if (database) record_prepare(call, database, call.subject(), 1);
  }

  void on_stmt_bind(const Call& call) {
    const auto prepared = prepared_of(call.subject());
    // A name, or a position in any form that the method takes as an integer.
    const zval* param = prepared ? call.require(0, kIntegerArg, "$param") : nullptr;
    if (!param) return;
    const auto name = text_of(param);
    prepared->duration += call.duration();
    prepared->params.bind(name ? BoundParams::Key(get_param_name(*name)) : *integer_arg_of(param) - 1,
                          call.variable(1), get_param_type(call.arg(2), call.variable(1)));
  }

  void on_stmt_clear(const Call& call) {
    if (const auto prepared = prepared_of(call.subject())) prepared->params.clear();
  }

  // The values stay bound; there is only the line in the log.
  void on_stmt_reset(const Call&) {}

  // The text that the extension made of an object is only in SQLite's own copy of the statement.
  void on_stmt_execute(const Call& call) {
    const auto prepared = prepared_of(call.subject());
    const auto connection = prepared ? connection_of(*prepared, kNoConnection) : nullptr;
    if (!connection) return;
    // The extension's own way to that text binds the values again. SQLite writes its values whole, and a real
    // with 15 digits.
    std::optional<std::string> text;
    if (!call.failed() && prepared->params.shows_object()) text = get_expanded_sql(call.subject());
    if (text) text = prepared->params.cut_texts(*text);
    finish(call, *connection, execution(call, *prepared, std::move(text)), !call.failed());
  }

  void on_result_fetch_array(const Call& call) {
    const auto result = queries.tracker.find<SqliteResult>(call.subject());
    if (!result || (result->reset && !run_again(call, *result))) return;
    if (!call.failed() || fetched_unseen(call)) result->statement->add_affected_rows(1);
  }

  // With the values bound as they were. Its rows belong to no earlier run.
  bool run_again(const Call& call, SqliteResult& result) {
    result.reset = false;
    const Statement& last = *result.statement;
    Statement made = statement(call, last.connection.lock(), last.type, last.text);
    made.status = QueryStatus::SUCCESS;
    Statement* reported = finalize_query(std::move(made));
    if (!reported) {
      queries.tracker.detach(call.subject());
      return false;
    }
    result.statement = reported;
    return true;
  }

  // The method moves to the next row but gives false when the script does not use what it returns. It has a
  // column's type only while it stands on a row.
  static bool fetched_unseen(const Call& call) {
    if (call.is_result_used() || EG(exception)) return false;
    zval first;
    ZVAL_LONG(&first, 0);
    return integer_of(call_method(call.subject(), "columntype", "`SQLite3Result::columnType`", &first).get())
        .has_value();
  }

  void on_result_reset(const Call& call) {
    if (const auto result = queries.tracker.find<SqliteResult>(call.subject())) result->reset = true;
  }
};

}  // namespace

std::unique_ptr<Handler> make_sqlite_handler(Queries& queries) {
  return std::make_unique<SqliteHandler>(queries);
}

}  // namespace Lumo::Sql
