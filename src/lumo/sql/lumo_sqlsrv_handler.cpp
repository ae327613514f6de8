// The sqlsrv extension. It has no row counts in the report.
#include <utility>

#include "lumo/sql/lumo_sql_handler.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

// From the SQLSRV_PHPTYPE_ constants.
ParamType get_param_type(zend_long type) {
  // A type that is neither 2 nor 3 is shown as text, and so is the 0 that bind_all() passes when
  // an array names no PHP type.
  return type == 2 ? ParamType::INTEGER : type == 3 ? ParamType::DOUBLE : ParamType::STRING;
}

// A parameter is its value, or an array of the value, its direction, its PHP type and its SQL type.
void bind_all(BoundParams& params, zend_array* list) {
  // Positions count from 0, so for [$id, [$name, $direction, 3]] the first element is bound at 0
  // without a type and $name at 1 as a DOUBLE. Only the test for an array looks through a
  // reference: the element itself goes to bind() with its reference still in place.
  YentArray(list).for_each([&](zend_long position, const zend_string* name, zval* element) {
    if (name) return;
    const zend_array* form = array_of(Z_ISREF_P(element) ? Z_REFVAL_P(element) : element);
    if (!form) return params.bind(position, element);
    // An array with nothing at index 0 still takes up its placeholder, so the engine's shared null
    // is bound there.
    zval* value = zend_hash_index_find(form, 0);
    params.bind(position, value ? value : &EG(uninitialized_zval),
                get_param_type(integer_of(zend_hash_index_find(form, 2)).value_or(0)));
  });
}

// A statement goes through the same two steps whichever function the script calls.
// read_statement() makes a Prepared with its parameters, and finish() turns that into a reported
// statement. sqlsrv_query does both in one call, while sqlsrv_prepare leaves the second to each
// later sqlsrv_execute.
class SqlsrvHandler final : public Handler {
 public:
  explicit SqlsrvHandler(Queries& collector)
      : Handler(collector, DriverType::SQLSRV,
                Scanner(Scanner::kSqlServer | Scanner::POSITIONAL_PLACEHOLDERS)) {
    using H = SqlsrvHandler;
    static constexpr Hook<H> kHooks[] = {
        {"sqlsrv_connect", kAlways, &H::on_connect},
        {"sqlsrv_close", MAY_BE_TRUE, &H::on_close, "$conn"},
        {"sqlsrv_begin_transaction", MAY_BE_BOOL, &H::on_transaction<BEGIN>, "$conn"},
        {"sqlsrv_commit", MAY_BE_BOOL, &H::on_transaction<COMMIT>, "$conn"},
        {"sqlsrv_rollback", MAY_BE_BOOL, &H::on_transaction<ROLLBACK>, "$conn"},
        {"sqlsrv_query", MAY_BE_FALSE | MAY_BE_RESOURCE, &H::on_query, "$conn"},
        {"sqlsrv_prepare", MAY_BE_RESOURCE, &H::on_prepare, "$conn"},
        {"sqlsrv_execute", MAY_BE_BOOL, &H::on_execute, "$stmt"},
        {"sqlsrv_free_stmt", MAY_BE_TRUE, &H::on_release, "$stmt"},
    };
    install("sqlsrv", kHooks);
  }

 private:
  std::string_view log_name(std::string_view function) const override { return function; }

  // The extension keeps the errors of its last call, whatever that was on.
  std::string get_error_message(zval*) const override {
    // Unless told otherwise, sqlsrv_errors gives warnings too, and one of those could then be
    // taken for the error.
    zval without_warnings;
    ZVAL_LONG(&without_warnings, 0);
    const YVal result = call_function("sqlsrv_errors", &without_warnings);
    zend_array* errors = array_of(result.get());
    HashPosition start = 0;
    // Reads the first entry through a position of its own, which leaves the array's internal
    // pointer alone. With no errors the function returns null, and the message is empty.
    zend_array* first = errors ? array_of(zend_hash_get_current_data_ex(errors, &start)) : nullptr;
    return first ? sqlstate_text(first) : "";
  }

  void on_connect(const Call& call) {
    const auto server = text_of(call.arg(0));
    std::string settings = server ? fmt::format("Server={}", *server) : "";
    // A server "db1" with the option Database => "shop" gives "sqlsrv:Server=db1;Database=shop". A
    // secret option is handed to note_password() and never becomes part of this name, whether or
    // not the connection succeeds.
    YentArray(array_of(call.arg(1))).for_each([&](zend_long, const zend_string* name, zval* option) {
      ZVAL_DEREF(option);
      const auto value = text_of(option);
      if (!name || !value) return;
      if (is_secret_setting(Tessary::view(name))) return note_password(option);
      settings += fmt::format("{}{}={}", settings.empty() ? "" : ";", Tessary::view(name), *value);
    });
    if (is_of(call.result(), MAY_BE_RESOURCE)) add_connection(call.result(), "sqlsrv:" + settings);
  }

  template <StatementType kType>
  void on_transaction(const Call& call) {
    record_transaction_call(call, kType);
  }

  // Both sqlsrv_query and sqlsrv_prepare take a text and its parameters.
  std::shared_ptr<Prepared> read_statement(const Call& call, const zval* owner) {
    const auto sql = text_of(call.require(0, MAY_BE_STRING, "$sql"));
    // $params may be left out or null; any other value that is not an array drops the statement.
    if (!sql || (call.arg(1) && !call.require(1, MAY_BE_ARRAY | MAY_BE_NULL, "$params"))) return nullptr;
    const auto connection = connection_of(call.subject());
    if (!connection) return nullptr;
    auto prepared = prepare(call, connection, owner, *sql);
    bind_all(prepared->params, array_of(call.arg(1)));
    return prepared;
  }

  void finish(const Call& call, Prepared& prepared) {
    Statement made = execution(call, prepared);
    // The subject is a connection for sqlsrv_query and a statement for sqlsrv_execute. Either will
    // do for the error text, as get_error_message() ignores its argument. This has to come before
    // the statement is moved away.
    settle(made, !call.failed(), call.subject());
    finalize_query(std::move(made));
  }

  void on_query(const Call& call) {
    const auto prepared = read_statement(call, nullptr);
    if (!prepared) return;
    // One call is both steps, and its time counts once.
    prepared->duration = {};
    finish(call, *prepared);
  }

  void on_prepare(const Call& call) { read_statement(call, call.result()); }

  void on_execute(const Call& call) {
    if (const auto prepared = prepared_of(call.subject())) finish(call, *prepared);
  }
};

}  // namespace

std::unique_ptr<Handler> make_sqlsrv_handler(Queries& queries) {
  return std::make_unique<SqlsrvHandler>(queries);
}

}  // namespace Lumo::Sql
