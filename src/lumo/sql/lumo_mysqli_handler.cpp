// The mysqli extension, in its object and its procedural style.
#include <utility>

#include "lumo/sql/lumo_sql_handler.h"
#include "lumo/sql/lumo_sql_mysql.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

// The extension's MYSQLI_ASYNC.
constexpr zend_long kAsync = 8;

// The record kept for one mysqli object. The mysql flag is set from the start, with no driver to
// look up first, since this extension speaks to MySQL servers alone.
struct MysqliConnection : Connection {
  MysqliConnection() { mysql = true; }

  TransactionState transaction_state() override { return mysql_transaction_state(*this); }

  // A statement was sent without waiting, and its outcome is not reaped yet.
  bool awaiting_reap = false;
};

// Read makes settle_call() take affected_rows from the subject after a success; Unknown leaves the
// statement's count as it was made.
enum class Rows : uint8_t { Unknown, Read };

// Turns one letter of bind_param()'s type string into the type a value is shown with. The string
// "isd" gives INTEGER_OR_TEXT, STRING and DOUBLE. A letter that is not listed counts as a string,
// so a bad one never fails here.
ParamType get_param_type(char letter) {
  switch (letter) {
    case 'b':
      return ParamType::LONG_DATA;
    case 'd':
      return ParamType::DOUBLE;
    case 'i':
      return ParamType::INTEGER_OR_TEXT;
    default:
      return ParamType::STRING;
  }
}

// Names the connection by the arguments of the connect call, and leaves the password at index 2
// out. Host "db", user "app", database "shop" and port 3306 give
// "mysqli:user=app;host=db;port=3306;dbname=shop".
std::string get_dsn(const Call& call) {
  constexpr uint32_t kPort = 4;
  constexpr std::pair<std::string_view, uint32_t> kParts[] = {
      {"user", 1}, {"host", 0}, {"port", kPort}, {"unix_socket", 5}, {"dbname", 3}};
  std::string dsn = "mysqli:";
  std::string_view separator;
  for (const auto& [key, index] : kParts) {
    const auto number = integer_of(call.arg(index));
    // The port alone is read as an integer. An argument that is missing or of another type becomes
    // empty text, and its part is then left out.
    const std::string value = index != kPort ? std::string(text_of(call.arg(index)).value_or(""))
                              : number       ? fmt::to_string(*number)
                                             : "";
    // The separator is exchanged only when a part is written, so the first one written gets none
    // and a skipped one leaves no stray semicolon.
    if (!value.empty()) dsn += fmt::format("{}{}={}", std::exchange(separator, ";"), key, value);
  }
  return dsn;
}

// Records what the page does through mysqli. A hooked call finds the record of its connection or
// prepared statement by the PHP object, makes a Statement, settles it with the outcome, and then
// has it reported or held while more results may follow.
class MysqliHandler final : public Handler {
 public:
  explicit MysqliHandler(Queries& collector)
      : Handler(collector, DriverType::MYSQLI, Scanner(Scanner::kMysql | Scanner::POSITIONAL_PLACEHOLDERS)) {
    using H = MysqliHandler;
    constexpr Types kOutcome = MAY_BE_BOOL | MAY_BE_OBJECT;
    // A procedural function names the parameter that holds its object, while a method has it as
    // $this. Both styles thus arrive with the same subject, and argument 0 is the first one after
    // it, so one method can serve the two.
    static constexpr Hook<H> kHooks[] = {
        {"mysqli::__construct", kAlways, &H::on_construct},
        {"mysqli_connect", kAlways, &H::on_construct},
        {"mysqli_init", MAY_BE_OBJECT, &H::on_init},
        {"mysqli::connect", kAlways, &H::on_connect},
        {"mysqli::real_connect", kAlways, &H::on_connect},
        {"mysqli_real_connect", MAY_BE_BOOL, &H::on_connect, "$mysql"},
        {"mysqli::close", MAY_BE_TRUE, &H::on_close},
        {"mysqli_close", MAY_BE_TRUE, &H::on_close, "$mysql"},

        {"mysqli::query", kOutcome, &H::on_query<false>},
        {"mysqli_query", kOutcome, &H::on_query<false>, "$mysql"},
        {"mysqli::real_query", MAY_BE_BOOL, &H::on_query<false>},
        {"mysqli_real_query", MAY_BE_BOOL, &H::on_query<false>, "$mysql"},
        {"mysqli::execute_query", kOutcome, &H::on_query<false>},
        {"mysqli_execute_query", kOutcome, &H::on_query<false>, "$mysql"},
        {"mysqli::multi_query", MAY_BE_BOOL, &H::on_query<true>},
        {"mysqli_multi_query", MAY_BE_BOOL, &H::on_query<true>, "$mysql"},

        {"mysqli::reap_async_query", kOutcome, &H::on_reap},
        {"mysqli_reap_async_query", kOutcome, &H::on_reap, "$mysql"},
        {"mysqli::next_result", MAY_BE_BOOL, &H::on_next_result<false>},
        {"mysqli_next_result", MAY_BE_BOOL, &H::on_next_result<false>, "$mysql"},
        {"mysqli_stmt::next_result", MAY_BE_BOOL, &H::on_next_result<true>},
        {"mysqli_stmt_next_result", MAY_BE_BOOL, &H::on_next_result<true>, "$statement"},

        {"mysqli::autocommit", MAY_BE_TRUE, &H::on_autocommit},
        {"mysqli_autocommit", MAY_BE_TRUE, &H::on_autocommit, "$mysql"},
        {"mysqli::begin_transaction", MAY_BE_BOOL, &H::on_transaction<BEGIN, Rows::Unknown>},
        {"mysqli_begin_transaction", MAY_BE_BOOL, &H::on_transaction<BEGIN, Rows::Unknown>, "$mysql"},
        {"mysqli::commit", MAY_BE_BOOL, &H::on_transaction<COMMIT, Rows::Read>},
        {"mysqli_commit", MAY_BE_BOOL, &H::on_transaction<COMMIT, Rows::Read>, "$mysql"},
        {"mysqli::rollback", MAY_BE_BOOL, &H::on_transaction<ROLLBACK, Rows::Unknown>},
        {"mysqli_rollback", MAY_BE_BOOL, &H::on_transaction<ROLLBACK, Rows::Read>, "$mysql"},
        {"mysqli::savepoint", MAY_BE_BOOL, &H::on_savepoint<kSavepoint>},
        {"mysqli_savepoint", MAY_BE_BOOL, &H::on_savepoint<kSavepoint>, "$mysql"},
        {"mysqli::release_savepoint", MAY_BE_BOOL, &H::on_savepoint<kRelease>},
        {"mysqli_release_savepoint", MAY_BE_BOOL, &H::on_savepoint<kRelease>, "$mysql"},

        {"mysqli::stmt_init", MAY_BE_OBJECT, &H::on_prepare},
        {"mysqli_stmt_init", MAY_BE_OBJECT, &H::on_prepare, "$mysql"},
        {"mysqli::prepare", MAY_BE_OBJECT, &H::on_prepare},
        {"mysqli_prepare", MAY_BE_OBJECT, &H::on_prepare, "$mysql"},
        {"mysqli_stmt::__construct", kAlways, &H::on_stmt_construct},
        {"mysqli_stmt::prepare", MAY_BE_BOOL, &H::on_stmt_prepare},
        {"mysqli_stmt_prepare", MAY_BE_BOOL, &H::on_stmt_prepare, "$statement"},
        {"mysqli_stmt::bind_param", MAY_BE_TRUE, &H::on_stmt_bind_param},
        {"mysqli_stmt_bind_param", MAY_BE_TRUE, &H::on_stmt_bind_param, "$statement"},
        {"mysqli_stmt::send_long_data", MAY_BE_TRUE, &H::on_stmt_send_long_data},
        {"mysqli_stmt_send_long_data", MAY_BE_TRUE, &H::on_stmt_send_long_data, "$statement"},
        {"mysqli_stmt::reset", MAY_BE_TRUE, &H::on_stmt_reset},
        {"mysqli_stmt_reset", MAY_BE_TRUE, &H::on_stmt_reset, "$statement"},
        {"mysqli_stmt::execute", MAY_BE_BOOL, &H::on_stmt_execute},
        {"mysqli_stmt_execute", MAY_BE_BOOL, &H::on_stmt_execute, "$statement"},
        // Here the driver lets go of the bound variables.
        {"mysqli_stmt::close", MAY_BE_TRUE, &H::on_release},
        {"mysqli_stmt_close", MAY_BE_TRUE, &H::on_release, "$statement"},
    };
    install("mysqli", kHooks);
  }

 private:
  // The same position holds for the constructor and the connect calls, as the subject is not
  // counted among the arguments.
  static constexpr uint32_t kPassword = 2;
  // As mysqlnd writes them.
  static constexpr std::string_view kSavepoint = "SAVEPOINT `{}`";
  static constexpr std::string_view kRelease = "RELEASE SAVEPOINT `{}`";

  // A mysqli object and a mysqli_stmt object both have an "error" property, so either can be the
  // subject.
  std::string get_error_message(zval* subject) const override {
    return std::string(read_property(subject, "error").asString().view());
  }

  // Under MYSQLI_REPORT_INDEX the driver throws after a statement that ran well but used no index, or warns
  // into an error handler that may throw; the server's status tells, and that the object holds no error. The
  // driver also throws what a bound object's __toString() threw, before anything is sent.
  static bool succeeded(const Call& call, MysqliConnection* connection) {
    // A failed call passes only if all of it holds: an exception is pending, the connection is
    // known, its status tells of a missing index, and errno is 0. A plain false without an
    // exception stays a failure.
    return !call.failed() || (EG(exception) && connection && used_no_index(*connection) &&
                              integer_of(read_property(call.subject(), "errno").get()) == 0);
  }

  // Returns whether the statement succeeded, which on_reap() needs to decide if later results can
  // follow. After a failure the row count is not read.
  bool settle_call(const Call& call, MysqliConnection* connection, Statement& made, Rows rows) const {
    if (!settle(made, succeeded(call, connection), call.subject())) return false;
    if (rows == Rows::Read) {
      // A property that holds no integer gives kUnknownRows and not 0, which would say that the
      // statement changed nothing.
      made.set_affected_rows(
          integer_of(read_property(call.subject(), "affected_rows").get()).value_or(kUnknownRows));
    }
    return true;
  }

  // Without a connection, when the script let go of it before the statement ran.
  void finish(const Call& call, MysqliConnection* connection, Statement&& made, Rows rows) {
    // Settled first, because the next call takes the statement away. The answer is not needed: a
    // failed statement is passed on as well.
    settle_call(call, connection, made, rows);
    finalize_or_hold(std::move(made));
  }

  void on_construct(const Call& call) {
    // Noted before the outcome is looked at, so that a failed attempt to connect has its password
    // noted too.
    note_password(call.arg(kPassword));
    // The constructor fills its own object, while mysqli_connect() returns one, or false, which
    // gets no record.
    const zval* object = call.is_method() ? call.subject() : call.result();
    if (is_of(object, MAY_BE_OBJECT)) add_connection<MysqliConnection>(object, get_dsn(call));
  }

  // The object is not connected yet, so its DSN stays empty until on_connect() fills it in.
  void on_init(const Call& call) { add_connection<MysqliConnection>(call.result(), ""); }

  // An object readied by mysqli::init(), or not at all, as a subclass's constructor may leave it, has no
  // record until now.
  void on_connect(const Call& call) {
    note_password(call.arg(kPassword));
    // A failed attempt leaves a record that exists, and its DSN, as they were.
    if (!is_of(call.result(), MAY_BE_TRUE)) return;
    if (const auto connection = queries.tracker.find<MysqliConnection>(call.subject())) {
      // Only the text changes. The record itself stays, so prepared statements that refer to it
      // still find their connection.
      connection->dsn = get_dsn(call);
    } else {
      add_connection<MysqliConnection>(call.subject(), get_dsn(call));
    }
  }

  // Serves the calls that send a text at once. What is sent without waiting has no outcome yet: it
  // is held, and on_reap() settles it. Everything else is finished here.
  template <bool kSeveral>
  void on_query(const Call& call) {
    const auto connection = connection_of<MysqliConnection>(call.subject());
    const auto sql = connection ? text_of(call.require(0, MAY_BE_STRING, "$query")) : std::nullopt;
    if (!sql) return;
    // Only execute_query has an array there.
    Statement made = query(call, connection, *sql, array_of(call.arg(1)));
    // A text of several statements has no single type, so it must not pass for a BEGIN or a COMMIT
    // on the strength of one of them.
    if (kSeveral) made.type = OTHER;
    // Only query has a mode there.
    made.async = !kSeveral && (integer_of(call.arg(1)).value_or(0) & kAsync) != 0;
    // The mode is tested as a bit, so MYSQLI_ASYNC | MYSQLI_USE_RESULT, which is 9, counts as
    // well: 9 & 8 is 8. If sending failed there is nothing to reap, and the statement is finished
    // like one that was waited for.
    if (!made.async || !succeeded(call, connection.get())) {
      return finish(call, connection.get(), std::move(made), Rows::Read);
    }
    // Says only that sending went well; on_reap() settles the statement again with its real
    // outcome.
    made.status = QueryStatus::SUCCESS;
    // Must come before hold(): on_reap() takes the oldest held statement of the connection, which
    // has to be this one and not an earlier one still held for its later results.
    close_held(*connection);
    connection->awaiting_reap = true;
    hold(std::move(made));
  }

  // The outcome of what was sent without waiting, or its first part.
  void on_reap(const Call& call) {
    const auto connection = queries.tracker.find<MysqliConnection>(call.subject());
    // Without the flag, a held statement is one whose first result is known already, and reaping
    // would settle it a second time.
    Statement* sent = connection && connection->awaiting_reap ? oldest_held(*connection) : nullptr;
    if (!sent) return;
    // Cleared before settling, since on_next_result() ignores the connection as long as it is set.
    connection->awaiting_reap = false;
    // Sending and reaping are added up, without the page's own work in between: 2 ms to send and
    // 30 ms to reap make 32 ms.
    sent->duration += call.duration();
    // A statement that succeeded and has more results stays held, so that on_next_result() can
    // still mark it as failed. The server is asked for more only after a success.
    if (!settle_call(call, connection.get(), *sent, Rows::Read) || !has_more_results(*connection)) {
      release_held(*connection);
    }
  }

  // What the page sees of a multi-query's or a procedure's later results, that one of them failed, is what
  // the report says of the whole statement.
  template <bool kPrepared>
  void on_next_result(const Call& call) {
    std::shared_ptr<MysqliConnection> connection;
    if (!kPrepared) {
      connection = queries.tracker.find<MysqliConnection>(call.subject());
    } else if (const auto prepared = prepared_of(call.subject())) {
      // The weak reference gives null once the connection's record is gone. The cast needs no
      // check, as the connections that this handler adds are all made as MysqliConnection.
      connection = std::static_pointer_cast<MysqliConnection>(prepared->connection.lock());
    }
    // While an outcome is still to be reaped, the held statement has not even its first result, so
    // a later one cannot be told of it.
    if (!connection || connection->awaiting_reap || !oldest_held(*connection)) return;
    // False is also the normal answer after the last result. Only an errno other than 0 makes it
    // an error; otherwise the empty message is passed.
    const bool error = call.failed() && integer_of(read_property(call.subject(), "errno").get()).value_or(0);
    settle_later_result(call, *connection, error ? get_error_message(call.subject()) : "");
  }

  // Savepoints stay inside the transaction.
  template <const std::string_view& kText>
  void on_savepoint(const Call& call) {
    const auto connection = connection_of<MysqliConnection>(call.subject());
    const auto name = connection ? text_of(call.require(0, MAY_BE_STRING, "$name")) : std::nullopt;
    if (name) {
      // The text comes from the template argument, so fmt cannot check it as a literal and needs
      // runtime(). The name "a" gives SAVEPOINT `a`.
      finish(call, connection.get(),
             statement(call, connection, OTHER, fmt::format(fmt::runtime(kText), *name)), Rows::Unknown);
    }
  }

  // One body for begin, commit and rollback: the hook table picks the type and whether rows are
  // read, at compile time.
  template <StatementType kType, Rows kRows>
  void on_transaction(const Call& call) {
    const auto connection = connection_of<MysqliConnection>(call.subject());
    if (connection) finish(call, connection.get(), statement(call, connection, kType), kRows);
  }

  // Switching it on commits what is open; switching it off opens nothing until a statement does.
  void on_autocommit(const Call& call) {
    const auto connection = connection_of<MysqliConnection>(call.subject());
    if (!connection) return;
    const auto enable = flag_of(call.arg(0));
    // Without a readable flag the direction is unknown, and a guess would open or end a
    // transaction in the report.
    if (!enable) return;
    const bool on = *enable;
    // autocommit(false), an INSERT and autocommit(true) are recorded as a BEGIN, the INSERT and a
    // COMMIT, each switch with the text of its SET statement.
    finish(
        call, connection.get(),
        statement(call, connection, on ? COMMIT : BEGIN, on ? "SET autocommit = ON" : "SET autocommit = OFF"),
        Rows::Unknown);
  }

  void on_prepare(const Call& call) {
    const auto connection = connection_of<MysqliConnection>(call.subject());
    // stmt_init() comes here too and has no text; the statement is recorded with an empty one,
    // which on_stmt_prepare() replaces.
    if (connection) prepare(call, connection, call.result(), text_of(call.arg(0)).value_or(""));
  }

  void on_stmt_construct(const Call& call) {
    // The hook runs whatever the outcome, so the arguments may be ones that the constructor
    // refused. Those are logged and nothing is recorded.
    if (!is_of(call.arg(0), MAY_BE_OBJECT)) {
      YLOG(Debug, "{}", call.count() == 0 ? "Invalid number of arguments" : "No PHP mysqli object");
    } else if (const auto connection = connection_of<MysqliConnection>(call.arg(0))) {
      // The new statement is the subject here, not the result as in on_prepare(). The query is
      // optional, and empty if left out.
      prepare(call, connection, call.subject(), text_of(call.arg(1)).value_or(""));
    }
  }

  // Also when it fails: then the driver has let go of the bound variables as well, and the statement has no
  // other text.
  void on_stmt_prepare(const Call& call) {
    const auto prepared = prepared_of(call.subject());
    if (!prepared) return;
    // Time gathers until an execution has used it. Preparing for 3 ms and again for 2 ms gives the
    // next execution 5 ms; with an execution in between, only the 2 ms count.
    if (std::exchange(prepared->executed, false)) prepared->duration = {};
    prepared->duration += call.duration();
    prepared->set_sql(text_of(call.arg(0)).value_or(""));
    prepared->params.clear();
  }

  void on_stmt_bind_param(const Call& call) {
    const auto prepared = prepared_of(call.subject());
    if (!prepared) return;
    const std::string_view letters = text_of(call.arg(0)).value_or("");
    prepared->duration += call.duration();
    // Argument 0 holds the letters and the variables follow. For ("is", $a, $b) the count is 3, so
    // positions 0 and 1 take arguments 1 and 2. Written as i + 1 < count, the test also holds for
    // a count of 0, where count - 1 would wrap around.
    for (uint32_t i = 0; i + 1 < call.count(); ++i) {
      // A variable beyond the end of the letters is taken as a string, so the letters are never
      // read out of range.
      prepared->params.bind(i, call.variable(i + 1), get_param_type(i < letters.size() ? letters[i] : 's'));
    }
  }

  void on_stmt_send_long_data(const Call& call) {
    const auto prepared = prepared_of(call.subject());
    const auto position = prepared ? integer_of(call.require(0, MAY_BE_LONG, "$param_num")) : std::nullopt;
    // Only the position is marked; the data itself is not kept. The mark lasts until the next
    // execution or a reset.
    if (position) prepared->params.send_apart(*position);
  }

  // The server forgets the data sent apart.
  void on_stmt_reset(const Call& call) {
    // What was bound stays bound; only the marks of on_stmt_send_long_data() go.
    if (const auto prepared = prepared_of(call.subject())) prepared->params.clear_sent_apart();
  }

  // The statement runs, or fails to, also once its connection is gone with the mysqli object.
  void on_stmt_execute(const Call& call) {
    const auto prepared = prepared_of(call.subject());
    if (!prepared) return;
    const auto connection = std::static_pointer_cast<MysqliConnection>(prepared->connection.lock());
    if (zend_array* values = array_of(call.arg(0))) {
      // Written now, in the session's mode.
      if (connection) {
        // The mode comes first, since the dialect is copied to the parameters from the scanner,
        // and bind_list() then writes the values by it.
        follow_sql_mode(*connection);
        prepared->params.set_dialect(connection->scanner);
      }
      // The list stands for the whole set of values, so nothing that was bound before may remain
      // beside it.
      prepared->params.clear();
      prepared->params.bind_list(values);
    }
    prepared->placeholders = placeholders_of_mysqli_stmt(call.subject());
    Statement made = execution(call, *prepared);
    // Only after execution(), which still needs the marks to write the text. They hold for one
    // execution, so the next one starts without them.
    prepared->params.clear_sent_apart();
    finish(call, connection.get(), std::move(made), Rows::Read);
  }
};

}  // namespace

std::unique_ptr<Handler> make_mysqli_handler(Queries& queries) {
  return std::make_unique<MysqliHandler>(queries);
}

}  // namespace Lumo::Sql
