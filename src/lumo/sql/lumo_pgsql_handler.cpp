// The pgsql extension. Some of its calls may leave the connection out, and some only send a statement, whose
// outcome pg_get_result brings later.
#include <utility>

#include "lumo/sql/lumo_pgsql_table_text.h"
#include "lumo/sql/lumo_sql_handler.h"
#include "ycommon/ystring_map.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

// The extension's PGSQL_ constants.
constexpr zend_long kConnectForceNew = 0x2;
constexpr zend_long kConnectAsync = 0x4;
constexpr zend_long kConvForceNull = 0x4;
constexpr zend_long kDmlNoConv = 0x100;
constexpr zend_long kDmlExec = 0x200;
constexpr zend_long kDmlAsync = 0x400;
constexpr zend_long kDmlString = 0x800;
constexpr zend_long kDmlEscape = 0x1000;

// The server runs a text of several statements as one transaction: when one fails, it undoes those before it,
// back to a COMMIT or ROLLBACK among them, and skips those after it.
constexpr std::string_view kUndone = "Undone: a later statement of the same text failed";
constexpr std::string_view kNotRun = "Not run: an earlier statement of the same text failed";
constexpr zend_long kStatusString = 2;

enum class Mode : uint8_t { Wait, Send };

struct PgsqlConnection : Connection {
  void rshutdown() override { flush_pending_queries(); }

  // From the extension's PGSQL_TRANSACTION_ constants. The connection is busy while a text that was sent
  // still runs, which says nothing of the text's last statement.
  TransactionState transaction_state() override {
    if (Z_TYPE(object) != IS_OBJECT) return TransactionState::UNKNOWN;
    switch (integer_of(call_function("pg_transaction_status", &object).get()).value_or(-1)) {
      case 0:
        return TransactionState::NONE;
      case 1:
        return held.empty() ? TransactionState::UNKNOWN : TransactionState::RUNNING;
      case 2:
      case 3:
        return TransactionState::OPEN;
      default:
        return TransactionState::UNKNOWN;
    }
  }

  // Closes the oldest statements, with their outcome unknown unless `error` says why they never ran. The
  // caller must hold the connection.
  void flush_pending_queries(size_t count = SIZE_MAX, std::string_view error = {}) {
    // The rest of a text is discarded unread: a piece of it may have failed and undone those answered.
    if (error.empty() && count == SIZE_MAX && !held.empty()) {
      settle_answered(QueryStatus::UNKNOWN, {});
    } else {
      answered_pieces.clear();
    }
    handler->close_held(*this, count, error);
  }

  void queue(Statement&& sent) {
    answered_pieces.clear();
    // What the server held in a transaction of its own for an earlier text ended with it.
    if (open_transaction && open_transaction->implicit) {
      open_transaction = nullptr;
      sent.transaction = nullptr;
    }
    handler->hold(std::move(sent));
  }

  // Of a text that was sent: what a failure of a statement after it would undo. Null when the report is full.
  void note_answered(Statement* done) {
    const TransactionWord word = done ? scanner.transaction_word_of(done->text) : TransactionWord::NONE;
    if (word != TransactionWord::NONE && word != TransactionWord::BEGINS) return answered_pieces.clear();
    if (done) answered_pieces.push_back(done);
  }

  void settle_answered(QueryStatus status, std::string_view error) {
    for (Statement* done : std::exchange(answered_pieces, {})) {
      done->status = status;
      done->error = error;
      done->reset_affected_rows();
    }
  }

  YUtils::StringMap<std::shared_ptr<Prepared>> prepared_queries;
  // Those of the text still pending that were answered, in the collector's report.
  std::vector<Statement*> answered_pieces;
  // Whether the server's transaction had failed when the running pg_insert or its kin was called.
  bool failed_before_table_call = false;
};

// A COMMIT or END that the server answered with ROLLBACK failed.
void settle_commit(Statement& made, const Connection& connection, zval* result) {
  if (!made.succeeded() || !is_of(result, MAY_BE_OBJECT) ||
      !commits(connection.scanner, made.type, made.text))
    return;
  zval arguments[2];
  ZVAL_COPY_VALUE(&arguments[0], result);
  ZVAL_LONG(&arguments[1], kStatusString);
  if (text_of(call_function("pg_result_status", std::span(arguments)).get()) == "ROLLBACK")
    fail_as_rolled_back(made);
}

// Unknown for anything but a result object.
int64_t get_affected_rows(zval* result) {
  if (!is_of(result, MAY_BE_OBJECT)) return kUnknownRows;
  return integer_of(call_function("pg_affected_rows", result).get()).value_or(kUnknownRows);
}

class PgsqlHandler final : public Handler {
 public:
  explicit PgsqlHandler(Queries& collector)
      : Handler(collector, DriverType::PGSQL,
                Scanner(Scanner::kPostgresql | Scanner::NUMBERED_PLACEHOLDERS)) {
    using H = PgsqlHandler;
    using enum Mode;
    constexpr Types kOutcome = MAY_BE_BOOL | MAY_BE_LONG | MAY_BE_OBJECT;
    constexpr Types kTableOutcome = MAY_BE_BOOL | MAY_BE_STRING | MAY_BE_ARRAY | MAY_BE_OBJECT;
    static constexpr Hook<H> kHooks[] = {
        {"pg_connect", kAlways, &H::on_connect},
        {"pg_pconnect", kAlways, &H::on_connect},
        {"pg_close", MAY_BE_TRUE, &H::on_close_link},
        {"pg_query", kOutcome, &H::on_query<Wait>},
        {"pg_exec", kOutcome, &H::on_query<Wait>},
        {"pg_send_query", kOutcome, &H::on_query<Send>},
        {"pg_query_params", kOutcome, &H::on_query_params<Wait>},
        {"pg_send_query_params", kOutcome, &H::on_query_params<Send>},
        {"pg_prepare", MAY_BE_TRUE | MAY_BE_OBJECT, &H::on_prepare<Wait>},
        {"pg_send_prepare", MAY_BE_TRUE | MAY_BE_OBJECT, &H::on_prepare<Send>},
        {"pg_execute", kOutcome, &H::on_execute<Wait>},
        {"pg_send_execute", kOutcome, &H::on_execute<Send>},
        {"pg_insert", kBefore, &H::on_enter_table, "$connection"},
        {"pg_insert", kTableOutcome, &H::on_table<INSERT>, "$connection"},
        {"pg_select", kBefore, &H::on_enter_table, "$connection"},
        {"pg_select", kTableOutcome, &H::on_table<SELECT>, "$connection"},
        {"pg_delete", kBefore, &H::on_enter_table, "$connection"},
        {"pg_delete", kTableOutcome, &H::on_table<DELETE>, "$connection"},
        {"pg_update", kBefore, &H::on_enter_table, "$connection"},
        {"pg_update", kTableOutcome, &H::on_table<UPDATE>, "$connection"},
        {"pg_get_result", MAY_BE_OBJECT, &H::on_get_result, "$connection"},
        {"pg_copy_to", MAY_BE_FALSE | MAY_BE_ARRAY, &H::on_copy<false>, "$connection"},
        {"pg_copy_from", MAY_BE_BOOL, &H::on_copy<true>, "$connection"},
    };
    install("pgsql", kHooks);
  }

 private:
  using Link = std::shared_ptr<PgsqlConnection>;

  static constexpr std::string_view kNoRecord = " No Lumo SQL Connection object";

  std::string get_error_message(zval* connection) const override {
    return std::string(call_function("pg_last_error", connection).asString().view());
  }

  // For a call that takes `count` arguments after an optional connection, and is left numbered from those.
  Link get_database_arg(Call& call, uint32_t count, std::string_view complaint = kNoRecord) const {
    Link connection;
    if (call.count() > count) {
      if (call.take_subject("$connection"))
        connection = queries.tracker.find<PgsqlConnection>(call.subject());
    } else if (connection = default_connection_.lock(); !connection || Z_ISUNDEF(connection->object)) {
      YLOG(Debug, "No default database connection");
      connection = nullptr;
    }
    if (!connection) YLOG(Debug, "{}", complaint);
    return connection;
  }

  // A send gives 0 when it could not send it all.
  void settle_call(const Call& call, PgsqlConnection& connection, Statement& made) const {
    if (settle(made, !call.failed() && integer_of(call.result()) != 0, &connection.object)) {
      const zend_array* rows = array_of(call.result());
      made.set_affected_rows(rows ? zend_hash_num_elements(rows) : get_affected_rows(call.result()));
      settle_commit(made, connection, call.result());
    }
  }

  void finish(const Call& call, PgsqlConnection& connection, Statement&& made, Mode mode) {
    settle_call(call, connection, made);
    made.async |= mode == Mode::Send;
    if (made.succeeded()) {
      connection.flush_pending_queries();
      if (mode == Mode::Send) return connection.queue(std::move(made));
    } else if (mode == Mode::Send) {
      connection.flush_pending_queries(1);
    }
    finalize_query(std::move(made));
  }

  // Each statement of a text that was sent has a result of its own. The server runs several as one
  // transaction: the one open on the connection, or one of its own while the text runs.
  void split_pending_query(PgsqlConnection& connection) {
    Statement whole = take_held(connection);
    // Their transaction is the one that each finds as it is answered.
    whole.transaction = nullptr;
    const std::string text = std::exchange(whole.text, {});
    std::string_view sql;
    for (size_t position = 0; !(sql = scanner.get_next_statement(text, position)).empty();) {
      Statement& piece = connection.held.emplace_back(whole);
      piece.type = scanner.type_of(sql);
      piece.text = sql;
      whole.duration = {};
    }
  }

  void on_connect(const Call& call) {
    const zend_long flags = integer_arg_of(call.arg(1)).value_or(0);
    std::string dsn =
        fmt::format("pgsql:{}{}", without_secrets(clean_pgsql_dsn(text_of(call.arg(0)).value_or(""))),
                    flags & kConnectAsync ? " async" : "");
    if (!is_of(call.result(), MAY_BE_OBJECT)) return;
    const Link known =
        flags & kConnectForceNew ? nullptr : queries.tracker.find<PgsqlConnection>(call.result());
    YLOG(Debug, "{} pgsql connection with dsn {}", known ? "Re-using existing" : "Creating new", dsn);
    default_connection_ =
        known ? known : add_connection(call.result(), std::move(dsn), std::make_shared<PgsqlConnection>());
  }

  // A link that the script closed stays in the report after the script lets go of it.
  void on_close_link(const Call& given) {
    Call call = given;
    if (const Link connection = get_database_arg(call, 0)) connection->closed = true;
  }

  template <Mode kMode>
  void on_query(const Call& given) {
    Call call = given;
    const Link connection = get_database_arg(call, 1);
    const auto sql = connection ? text_of(call.require(0, MAY_BE_STRING, "$query")) : std::nullopt;
    if (!sql) return;
    const bool sent = kMode == Mode::Send && is_of(call.result(), MAY_BE_TRUE);
    finish(call, *connection, query(call, connection, *sql), kMode);
    if (sent && !sql->empty()) split_pending_query(*connection);
  }

  template <Mode kMode>
  void on_query_params(const Call& given) {
    Call call = given;
    const Link connection = get_database_arg(call, 2);
    const auto sql = connection ? text_of(call.require(0, MAY_BE_STRING, "$query")) : std::nullopt;
    zend_array* values = sql ? array_of(call.require(1, MAY_BE_ARRAY, "$params")) : nullptr;
    if (sql && values) finish(call, *connection, query(call, connection, *sql, values), kMode);
  }

  template <Mode kMode>
  void on_prepare(const Call& given) {
    Call call = given;
    const Link connection = get_database_arg(call, 2);
    const auto name = connection ? text_of(call.require(0, MAY_BE_STRING, "$stmtname")) : std::nullopt;
    const auto sql = name ? text_of(call.require(1, MAY_BE_STRING, "$query")) : std::nullopt;
    if (!name || !sql) return;
    auto prepared = prepare(call, connection, nullptr, *sql);
    prepared->async = kMode == Mode::Send;
    connection->prepared_queries[std::string(*name)] = std::move(prepared);
  }

  template <Mode kMode>
  void on_execute(const Call& given) {
    Call call = given;
    const Link connection = get_database_arg(call, 2, kNoConnection);
    const auto name = connection ? text_of(call.require(0, MAY_BE_STRING, "$stmtname")) : std::nullopt;
    zend_array* values = name ? array_of(call.require(1, MAY_BE_ARRAY, "$params")) : nullptr;
    if (!values) return;
    // Such as one that the script prepared with SQL of its own.
    const auto found = connection->prepared_queries.find(*name);
    if (found == connection->prepared_queries.end()) {
      YLOG(Debug, "No Lumo SQL Statement object with the name {}", *name);
      return;
    }
    Prepared& prepared = *found->second;
    finish(call, *connection, execution(call, prepared, with_values(prepared.sql, values)), kMode);
  }

  // In a transaction that failed, the extension's lookup in the catalog fails too, and it sends nothing.
  void on_enter_table(const Call& call) {
    constexpr zend_long kTransactionFailed = 3;
    if (const Link connection = connection_of<PgsqlConnection>(call.subject())) {
      connection->failed_before_table_call =
          integer_of(call_function("pg_transaction_status", call.subject()).get()) == kTransactionFailed;
    }
  }

  template <StatementType kType>
  void on_table(const Call& call) {
    record_table_call(call, kType);
  }

  void record_table_call(const Call& call, StatementType type) {
    const Link connection = connection_of<PgsqlConnection>(call.subject());
    const auto table = connection ? text_of(call.require(0, MAY_BE_STRING, "$table_name")) : std::nullopt;
    if (!table) return;
    uint32_t next = 1;
    const auto take = [&](zend_array*& array, std::string_view parameter) {
      array = array_of(call.require(next++, MAY_BE_ARRAY, parameter));
      return array != nullptr;
    };
    zend_array* values = nullptr;
    zend_array* conditions = nullptr;
    if ((type == INSERT || type == UPDATE) && !take(values, "$values")) return;
    // Those of a select may be left out, for the whole table.
    if (type == SELECT && !call.arg(next)) {
      ++next;
    } else if (type != INSERT && !take(conditions, "$conditions")) {
      return;
    }
    const zend_long flags = integer_arg_of(call.arg(next)).value_or(kDmlExec);
    if (flags & kDmlString) return;
    // PHP answers false without sending anything for a DELETE or UPDATE without conditions, for an INSERT,
    // UPDATE or DELETE that it is not told to run, and for a table, column or value that the catalog refuses.
    // Only the last leaves no error on the connection, but for a lookup in a failed transaction.
    if (type != SELECT &&
        (!(flags & (kDmlExec | kDmlAsync)) || (conditions && zend_hash_num_elements(conditions) == 0)))
      return;
    const bool looked_up = !(flags & (kDmlNoConv | kDmlEscape));
    if (call.failed() &&
        (get_error_message(call.subject()).empty() || (looked_up && connection->failed_before_table_call)))
      return;

    const Quoting quoting = flags & kDmlEscape       ? Quoting::Escaped
                            : flags & kDmlNoConv     ? Quoting::Raw
                            : flags & kConvForceNull ? Quoting::ConvertedForcingNull
                                                     : Quoting::Converted;
    Statement made =
        statement(call, connection, type, table_function_text(type, *table, values, conditions, quoting));
    if (type == UPDATE || type == DELETE) {
      return finish(call, *connection, std::move(made), flags & kDmlAsync ? Mode::Send : Mode::Wait);
    }
    settle_call(call, *connection, made);
    finalize_query(std::move(made));
  }

  // The rows go apart from the statement, which the extension writes.
  template <bool kFrom>
  void on_copy(const Call& call) {
    const Link connection = connection_of<PgsqlConnection>(call.subject());
    const auto table = connection ? text_of(call.require(0, MAY_BE_STRING, "$table_name")) : std::nullopt;
    if (!table) return;
    const uint32_t separator = kFrom ? 2 : 1;
    std::string text = fmt::format(
        "COPY {} {} DELIMITER E'{}' NULL AS E'{}'", *table, kFrom ? "FROM STDIN" : "TO STDOUT",
        text_of(call.arg(separator)).value_or("\t"), text_of(call.arg(separator + 1)).value_or("\\\\N"));
    finish(call, *connection, statement(call, connection, OTHER, std::move(text)), Mode::Wait);
  }

  void on_get_result(const Call& call) {
    const Link connection = connection_of<PgsqlConnection>(call.subject());
    if (!connection || connection->held.empty()) return;
    Statement answered = take_held(*connection);
    answered.duration += call.duration();
    answered.error = call_function("pg_result_error", call.result()).asString().view();
    const bool failed = !answered.error.empty();
    answered.status = failed ? QueryStatus::ERROR : QueryStatus::SUCCESS;
    if (!failed) answered.set_affected_rows(get_affected_rows(call.result()));
    settle_commit(answered, *connection, call.result());
    Statement* const reported = finalize_query(std::move(answered));
    if (!failed) return connection->note_answered(reported);
    connection->settle_answered(QueryStatus::ERROR, kUndone);
    connection->flush_pending_queries(SIZE_MAX, kNotRun);
  }

  // That of the last pg_connect or pg_pconnect.
  std::weak_ptr<PgsqlConnection> default_connection_;
};

}  // namespace

std::unique_ptr<Handler> make_pgsql_handler(Queries& queries) {
  return std::make_unique<PgsqlHandler>(queries);
}

}  // namespace Lumo::Sql
