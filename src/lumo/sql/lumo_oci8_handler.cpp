// The oci8 extension. Its transactions begin without a statement: the mode of each execution says whether it
// commits.
#include <utility>

#include "lumo/sql/lumo_sql_handler.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

// A prepared statement that also remembers its latest reported execution, so that fetch calls,
// which see only the statement resource, can add to its rows. The pointer does not own what it
// points to.
struct Oci8Prepared : Prepared {
  using Prepared::Prepared;

  // The execution whose rows are counted as they are fetched, if any.
  Statement* fetching = nullptr;
};

// Asks the engine by name, so the extension's headers are not needed. Empty when there is no such
// integer constant.
std::optional<zend_long> integer_constant(std::string_view name) {
  return integer_of(zend_get_constant_str(name.data(), name.size()));
}

// Records what the page does through oci8, whose connections and statements are resources. Parsing
// makes the record of a statement, binding fills in its values, executing reports it and settles
// its transaction, and fetching afterwards adds rows to what was already reported.
class Oci8Handler final : public Handler {
 public:
  explicit Oci8Handler(Queries& collector)
      : Handler(collector, DriverType::OCI8, Scanner(Scanner::kOracle | Scanner::NAMED_PLACEHOLDERS)) {
    using H = Oci8Handler;
    // Any result but false. A fetch call answers false when no row is left, and that call must not
    // count as a row.
    constexpr Types kRow = MAY_BE_ANY & ~MAY_BE_FALSE;
    static constexpr Hook<H> kHooks[] = {
        {"oci_connect", kAlways, &H::on_connect<false>},
        {"oci_pconnect", kAlways, &H::on_connect<false>},
        {"oci_new_connect", kAlways, &H::on_connect<true>},
        {"oci_close", MAY_BE_TRUE, &H::on_close, "$connection"},
        {"oci_commit", MAY_BE_BOOL, &H::on_commit, "$connection"},
        {"oci_rollback", MAY_BE_BOOL, &H::on_rollback, "$connection"},
        {"oci_parse", MAY_BE_RESOURCE, &H::on_parse, "$connection"},
        {"oci_bind_by_name", MAY_BE_TRUE, &H::on_bind_by_name, "$statement"},
        {"oci_execute", MAY_BE_BOOL, &H::on_execute, "$statement"},
        {"oci_fetch", kRow, &H::on_fetch, "$statement"},
        {"oci_fetch_array", kRow, &H::on_fetch, "$statement"},
        {"oci_fetch_assoc", kRow, &H::on_fetch, "$statement"},
        {"oci_fetch_object", kRow, &H::on_fetch, "$statement"},
        {"oci_fetch_row", kRow, &H::on_fetch, "$statement"},
        {"oci_fetch_all", MAY_BE_LONG, &H::on_fetch_all, "$statement"},
        {"oci_free_statement", MAY_BE_TRUE, &H::on_release, "$statement"},
    };
    install("oci8", kHooks);
  }

 private:
  std::string_view log_name(std::string_view function) const override {
    // A page may call these once for each row; they get an empty name.
    if (function.starts_with("oci_fetch")) return {};
    // The three ways to connect share one name: oci_pconnect and oci_new_connect both become
    // oci_connect.
    return function.ends_with("connect") ? "oci_connect" : function;
  }

  std::string get_error_message(zval* subject) const override {
    const YVal result = call_function("oci_error", subject);
    const YentArray error(array_of(result.get()));
    const YentString message = error.at("message").asString();
    // An answer without a message, or with fewer than four entries, is not a full error record and
    // gives an empty text.
    if (!message || zend_hash_num_elements(error.get()) < 4) return {};
    const zend_long offset = integer_of(error.at("offset").get()).value_or(0);
    // The offset is added only when it is above 0, as in "message (offset 14)"; at 0 or below the
    // message stands alone.
    return offset > 0 ? fmt::format("{} (offset {})", message, offset) : std::string(message.view());
  }

  ParamType get_param_type(zend_long type) const {
    // 0 stands for a type that the script left out, as on_bind_by_name() passes it. It is settled
    // before the constants are compared.
    if (type == 0) return ParamType::STRING;
    // An empty optional equals no number, so a constant that is not defined never matches and the
    // type falls back to STRING.
    return type == sqlt_int_   ? ParamType::INTEGER
           : type == sqlt_bol_ ? ParamType::BOOLEAN
                               : ParamType::STRING;
  }

  template <bool kForceNew>
  void on_connect(const Call& call) {
    note_password(call.arg(1));
    if (!is_of(call.result(), MAY_BE_RESOURCE)) return;
    // oci_connect() and oci_pconnect() can give back a connection that is known already. Its
    // record is kept, and with it the open transaction; a new one would lose that.
    // oci_new_connect() skips the test.
    if (!kForceNew && queries.tracker.find<Connection>(call.result())) {
      YLOG(Verbose, "Re-using existing connection");
      return;
    }
    const auto user = text_of(call.arg(0));
    // User "app" and connection string "db/XE" give "oci8:app@db/XE"; without a user the "@" goes
    // too. The password, argument 1, is left out.
    add_connection(call.result(), fmt::format("oci8:{}{}{}", user.value_or(""), user ? "@" : "",
                                              text_of(call.arg(2)).value_or("")));
  }

  void on_commit(const Call& call) {
    record_transaction_call(call, COMMIT, "No Lumo Database Connection object");
  }

  void on_rollback(const Call& call) {
    record_transaction_call(call, ROLLBACK, "No Lumo Database iConnection object");
  }

  // The text is not classified, since BEGIN there opens a block and not a transaction.
  void on_parse(const Call& call) {
    const auto connection = connection_of(call.subject());
    const auto sql = connection ? text_of(call.require(0, MAY_BE_STRING, "$sql")) : std::nullopt;
    // Made as an Oci8Prepared, the type that on_execute() and the fetch methods look for.
    if (sql) prepare<Oci8Prepared>(call, connection, call.result(), *sql)->type = OTHER;
  }

  // The colon of the name may be left out.
  void on_bind_by_name(const Call& call) {
    const auto name = text_of(call.require(0, MAY_BE_STRING, "$param"));
    if (!name || !call.require(1, MAY_BE_ANY, "&$var")) return;
    // The type is optional, but one that is given and is no integer leaves the binding unrecorded.
    if (call.arg(3) && !call.require(3, kIntegerArg, "$type")) return;
    const auto prepared = prepared_of(call.subject());
    if (!prepared) return;
    prepared->duration += call.duration();
    // "id" and ":id" both become ":id", so binding under either form replaces the same value.
    prepared->params.bind(fmt::format("{}{}", name->starts_with(':') ? "" : ":", *name), call.variable(1),
                          get_param_type(integer_arg_of(call.arg(3)).value_or(0)));
  }

  void on_execute(const Call& call) {
    if (call.arg(0) && !call.require(0, kIntegerArg, "$mode")) return;
    const auto mode = integer_arg_of(call.arg(0));
    const auto prepared = prepared_of<Oci8Prepared>(call.subject());
    const auto connection = prepared ? connection_of(*prepared, "No Lumo SQL Connection oject") : nullptr;
    if (!connection) return;
    Statement made = execution(call, *prepared);
    // A failed execution is reported at once, and neither opens nor ends a transaction here.
    if (!settle(made, !call.failed(), call.subject())) {
      finalize_query(std::move(made));
      return;
    }

    // A query has no rows until they are fetched.
    const zend_long rows = integer_of(call_function("oci_num_rows", call.subject()).get()).value_or(0);
    // Above 0 it is the count of changed rows. At 0 it may be a query or a change that met no row,
    // so nothing is set yet.
    if (rows > 0) made.set_affected_rows(rows);
    // Any other mode, or none, commits, which ends the open transaction. The first test is needed
    // because two empty optionals compare equal: without the constant, a call without a mode would
    // pass for one that does not commit.
    if (!no_auto_commit_ || mode != no_auto_commit_) {
      connection->open_transaction = nullptr;
    } else if (!connection->open_transaction) {
      // No BEGIN comes first, so the statement that opens the transaction is itself put into it.
      // Of two executions in a row with OCI_NO_AUTO_COMMIT, only the first gets here.
      made.transaction = connection->open_transaction = queries.add_transaction();
    }
    // The statement is moved away, so later rows must go to the one returned here.
    Statement* reported = finalize_query(std::move(made));
    if (rows <= 0) prepared->fetching = reported;
  }

  void on_fetch(const Call& call) {
    const auto prepared = queries.tracker.find<Oci8Prepared>(call.subject());
    // One row for each fetch call, so the report shows the rows that the page took, not those that
    // the query had: three fetches make 3.
    if (prepared && prepared->fetching) prepared->fetching->add_affected_rows(1);
  }

  void on_fetch_all(const Call& call) {
    const auto prepared = queries.tracker.find<Oci8Prepared>(call.subject());
    if (!prepared || !prepared->fetching) return;
    // The result is the count of rows, and the hook asks for an integer, so it is read without a
    // test. The pointer is dropped, so later fetch calls add nothing to this execution.
    std::exchange(prepared->fetching, nullptr)->set_affected_rows(Z_LVAL_P(call.result()));
  }

  // Looked up once, when the handler is made. If it is empty, each successful execution counts as
  // committing.
  const std::optional<zend_long> no_auto_commit_ = integer_constant("OCI_NO_AUTO_COMMIT");
  const std::optional<zend_long> sqlt_int_ = integer_constant("SQLT_INT");
  const std::optional<zend_long> sqlt_bol_ = integer_constant("SQLT_BOL");
};

}  // namespace

std::unique_ptr<Handler> make_oci8_handler(Queries& queries) {
  return std::make_unique<Oci8Handler>(queries);
}

}  // namespace Lumo::Sql
