#include "lumo/sql/lumo_sql_handler.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace Lumo::Sql {

void Handler::subscribe(std::string_view name, Types results, Tessary::CallCallback callback) {
  Tessary::ExecHandler& calls = queries.request.globals.execHandler;
  results == kBefore ? calls.onEnterInternalFunction(name, std::move(callback))
                     : calls.onLeaveInternalFunction(name, std::move(callback));
}

std::optional<Call> Handler::admit(const Tessary::PhpFrame& frame, std::string_view name, Types results,
                                   std::string_view subject) const {
  if (!queries.is_enabled() || !frame.is_live()) return std::nullopt;
  if (YLogger::enabled(YLogger::Level::Verbose) && !log_name(name).empty())
    YLOG(Verbose, "{}", log_name(name));
  Call call(frame);
  if (results != kAlways && results != kBefore && !is_of(call.result(), results)) return std::nullopt;
  if (!subject.empty() && !call.take_subject(subject)) return std::nullopt;
  return call;
}

std::string Handler::without_secrets(CleanDsn dsn) {
  for (const std::string& secret : dsn.secrets) queries.add_secret(secret);
  return std::move(dsn.text);
}

std::shared_ptr<Connection> Handler::connection_of(const Prepared& prepared, std::string_view complaint) {
  auto connection = prepared.connection.lock();
  if (!connection) YLOG(Debug, "{}", complaint);
  return connection;
}

std::string Handler::with_values(std::string_view sql, zend_array* values, Scanner dialect) const {
  // Without values the text goes as it is, escapes and all.
  if (!values) return std::string(sql);
  BoundParams params(dialect);
  params.bind_list(values);
  // The call runs only when it gives a value for each placeholder.
  return params.substitute(sql, zend_hash_num_elements(values));
}

Statement Handler::statement(const Call& call, const std::shared_ptr<Connection>& connection,
                             StatementType type, std::string text) {
  Statement made;
  made.connection = connection;
  made.transaction = connection ? connection->open_transaction : nullptr;
  made.sequence = queries.next_sequence();
  made.type = type;
  made.text = std::move(text);
  made.duration = call.duration();
  made.backtrace = queries.backtrace();
  return made;
}

Statement Handler::query(const Call& call, const std::shared_ptr<Connection>& connection,
                         std::string_view sql, zend_array* values) {
  if (values && connection && connection->mysql) follow_sql_mode(*connection);
  const Scanner& dialect = connection ? connection->scanner : scanner;
  return statement(call, connection, dialect.type_of(sql), with_values(sql, values, dialect));
}

Statement Handler::execution(const Call& call, Prepared& prepared, std::optional<std::string> text) {
  const auto connection = prepared.connection.lock();
  if (connection && connection->mysql) {
    follow_sql_mode(*connection);
    prepared.params.set_dialect(connection->scanner);
  }
  Statement made =
      statement(call, connection, prepared.type,
                text ? std::move(*text) : prepared.params.substitute(prepared.sql, prepared.placeholders));
  made.async = prepared.async;
  made.duration += std::exchange(prepared.duration, {});
  prepared.executed = true;
  return made;
}

bool Handler::settle(Statement& statement, bool succeeded, zval* subject) const {
  statement.status = succeeded ? QueryStatus::SUCCESS : QueryStatus::ERROR;
  if (succeeded) return true;
  statement.error = get_error_message(subject);
  if (statement.error.empty() && Tessary::is_throwable(EG(exception))) {
    statement.error = Tessary::exception_message(EG(exception));
  }
  return false;
}

Statement* Handler::finalize_query(Statement&& statement) {
  if (const auto connection = statement.connection.lock()) place_in_transaction(*connection, statement);
  return queries.add_statement(std::move(statement));
}

void Handler::hold(Statement&& statement) {
  const auto connection = statement.connection.lock();
  queries.note_held();
  connection->held.push_back(std::move(statement));
}

Statement Handler::take_held(Connection& connection) {
  Statement oldest = std::move(connection.held.front());
  connection.held.erase(connection.held.begin());
  return oldest;
}

void Handler::close_held(Connection& connection, size_t count, std::string_view error) {
  count = std::min(count, connection.held.size());
  std::vector<Statement> closed(std::make_move_iterator(connection.held.begin()),
                                std::make_move_iterator(connection.held.begin() + count));
  connection.held.erase(connection.held.begin(), connection.held.begin() + count);
  for (Statement& statement : closed) {
    statement.status = error.empty() ? QueryStatus::UNKNOWN : QueryStatus::ERROR;
    statement.error = error;
    finalize_query(std::move(statement));
  }
}

void Handler::finalize_or_hold(Statement&& statement) {
  const auto connection = statement.connection.lock();
  if (connection && statement.succeeded()) {
    close_held(*connection);
    if (connection->mysql && has_more_results(*connection)) return hold(std::move(statement));
  }
  finalize_query(std::move(statement));
}

void Handler::settle_later_result(const Call& call, Connection& connection, std::string error) {
  Statement& sent = connection.held.front();
  sent.duration += call.duration();
  if (!call.failed()) {
    if (has_more_results(connection)) return;
  } else if (!error.empty()) {
    sent.status = QueryStatus::ERROR;
    sent.error = std::move(error);
  } else {
    sent.status = QueryStatus::UNKNOWN;
  }
  release_held(connection);
}

namespace {

// Whether a text of several, inside a transaction that is still open after it, ends that one and begins the
// next. The body of a trigger, whose END ends no transaction, does not.
bool ends_and_begins(const Scanner& scanner, std::string_view text) {
  if (text.find(';') == std::string_view::npos) return false;
  bool ended = false;
  std::string_view piece;
  for (size_t position = 0; !(piece = scanner.get_next_statement(text, position)).empty();) {
    const TransactionWord word = scanner.transaction_word_of(piece);
    if ((word == TransactionWord::BEGINS && ended) || word == TransactionWord::CHAINS ||
        word == TransactionWord::END_CHAINS)
      return true;
    ended = ended || word == TransactionWord::ENDS || word == TransactionWord::END;
  }
  return false;
}

// Whether a text of the type may start with a transaction's words: the type of END, ABORT and XA is OTHER.
bool may_be_worded(StatementType type) {
  using enum StatementType;
  return type == BEGIN || type == COMMIT || type == ROLLBACK || type == OTHER;
}

// That of a transaction call, which has no text.
TransactionWord word_of(StatementType type) {
  using enum StatementType;
  return type == BEGIN                        ? TransactionWord::BEGINS
         : type == COMMIT || type == ROLLBACK ? TransactionWord::ENDS
                                              : TransactionWord::NONE;
}

}  // namespace

// Whether the connection has a transaction open after the statement, against the one that the report had open
// before it, says whether it opened or ended one; its words, statement by statement, say where in a text of
// several. Most statements neither open nor end one, and cost two reads.
void Handler::place_in_transaction(Connection& connection, Statement& statement) {
  using enum TransactionState;
  std::shared_ptr<Transaction>& open = connection.open_transaction;
  // Of one whose outcome never came, the state now says nothing.
  if (statement.status == QueryStatus::UNKNOWN) {
    statement.transaction = open;
    return;
  }
  // A transaction call has no text; mysqli's autocommit calls have their own, which are no such words. A text
  // of any other type starts with a word that is none of them.
  const TransactionWord first = statement.text.empty() ? word_of(statement.type)
                                : may_be_worded(statement.type)
                                    ? connection.scanner.transaction_word_of(statement.text)
                                    : TransactionWord::NONE;
  const bool worded = first != TransactionWord::NONE;
  // A COMMIT that the server answered with ROLLBACK ended its transaction all the same, and AND CHAIN opened
  // the next one.
  const bool ended = statement.succeeded() || statement.error == kRolledBack;
  const TransactionState state = connection.transaction_state();
  if (state == UNKNOWN) {
    // The driver may have placed it itself, as oci8's does.
    if (!statement.transaction) statement.transaction = open;
    // pgsql's connection is busy until the last result of a sent text is read past; END is still a COMMIT.
    if (ended && (worded || statement.text.find(';') != std::string::npos))
      follow_words(connection, statement, connection.driver == DriverType::PGSQL);
    return;
  }
  // What the server held in a transaction of its own for a text of several is over once another runs.
  if (state != RUNNING && open && open->implicit) open = nullptr;
  statement.transaction = open;
  const bool after = state != NONE;
  if (after == (open != nullptr) && !worded &&
      !(after && statement.succeeded() && ends_and_begins(connection.scanner, statement.text)))
    return;
  const std::shared_ptr<Transaction> before = open;
  const size_t pieces = ended ? follow_words(connection, statement, true) : 0;
  if (after && !open) {
    // The server opened one by itself: with autocommit off, after AND CHAIN, in a text of several.
    open = queries.add_transaction();
    open->implicit = state == RUNNING;
    if (!statement.transaction) statement.transaction = open;
  } else if (!after && open) {
    // The server committed what was open before it ran a statement that it commits by itself.
    const bool ends = first == TransactionWord::ENDS || first == TransactionWord::END ||
                      first == TransactionWord::CHAINS || first == TransactionWord::END_CHAINS ||
                      word_of(statement.type) == TransactionWord::ENDS;
    if (open == before && pieces <= 1 && !ends) statement.transaction = nullptr;
    open = nullptr;
  }
}

// Where the driver knows the state, END is a COMMIT; elsewhere it may end a block. A BEGIN inside a
// transaction commits it only on a MySQL server. Returns the number of statements in the text.
size_t Handler::follow_words(Connection& connection, Statement& statement, bool known) {
  std::shared_ptr<Transaction>& open = connection.open_transaction;
  size_t pieces = 0;
  const auto take = [&](TransactionWord word) {
    ++pieces;
    if (word == TransactionWord::END) word = known ? TransactionWord::ENDS : TransactionWord::NONE;
    if (word == TransactionWord::END_CHAINS) word = known ? TransactionWord::CHAINS : TransactionWord::NONE;
    if (word == TransactionWord::BEGINS) {
      if (open && !connection.mysql) {
        open->implicit = false;
        return;
      }
      open = queries.add_transaction();
      if (pieces == 1 || !statement.transaction) statement.transaction = open;
    } else if (word == TransactionWord::ENDS || word == TransactionWord::CHAINS) {
      if (!statement.transaction) statement.transaction = open;
      // What a chain opens stays open after a text of several, as the text's own transaction would not.
      open = word == TransactionWord::CHAINS ? queries.add_transaction() : nullptr;
    }
  };
  if (statement.text.empty()) {
    take(word_of(statement.type));
    return pieces;
  }
  std::string_view piece;
  for (size_t position = 0;
       !(piece = connection.scanner.get_next_statement(statement.text, position)).empty();)
    take(connection.scanner.transaction_word_of(piece));
  return pieces;
}

void Handler::record_transaction_call(const Call& call, StatementType type, std::string_view complaint) {
  const auto connection = connection_of(call.subject(), complaint);
  if (!connection) return;
  Statement made = statement(call, connection, type);
  settle(made, !call.failed(), call.subject());
  finalize_query(std::move(made));
}

void Handler::on_close(const Call& call) {
  if (const auto connection = connection_of(call.subject())) connection->closed = true;
}

}  // namespace Lumo::Sql
