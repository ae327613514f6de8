#include "lumo/sql/lumo_sql_queries.h"

#include <algorithm>
#include <utility>

#include "core/tessary_settings.h"
#include "lumo/lumo_service_stub.h"
#include "lumo/sql/lumo_sql_handler.h"
#include "ycommon/ylogger.h"
#include "ycommon/yscope.h"

namespace Lumo::Sql {

namespace {

// Together these keep a report well inside what the sender queue takes. As it fills, it first does without
// the arguments in backtraces, then without backtraces and long texts, and last without further statements.
constexpr size_t kBacktraceBytesWithArguments = size_t{8} << 20;
constexpr size_t kBacktraceBytes = size_t{16} << 20;
constexpr size_t kTextBytes = size_t{16} << 20;
constexpr size_t kShortText = 80;
constexpr size_t kMaxRecords = 100'000;

}  // namespace

Queries::Queries(Tessary::Request& core_request) : request(core_request) {
  for (const auto make : {make_pdo_handler, make_mysqli_handler, make_pgsql_handler, make_sqlite_handler,
                          make_oci8_handler, make_sqlsrv_handler}) {
    handlers_.push_back(make(*this));
  }
}

Queries::~Queries() {
  reset();
}

void Queries::rshutdown() {
  const YScopeExit finally([this] { reset(); });
  if (!request.tracing_enabled) return;
  // A copy, as finishing a statement drops connections.
  for (const auto& connection : std::vector(connections_)) close_held(*connection);
  report();
}

void Queries::reset() {
  enabled_ = false;
  tracker.clear();
  statements_.clear();
  transactions_.clear();
  connections_.clear();
}

void Queries::add_connection(const std::shared_ptr<Connection>& connection, const zval* owner) {
  connection->id = next_connection_id_++;
  connection->any_abandoned = &any_abandoned_;
  if (Z_TYPE_P(owner) == IS_OBJECT) ZVAL_COPY_VALUE(&connection->object, owner);
  if (connections_.size() < kMaxRecords) connections_.push_back(connection);
  // One that the same object stood for until now was closed by connecting again.
  if (const auto earlier = tracker.find<Connection>(owner)) earlier->closed = true;
  tracker.attach(owner, connection);
  drop_abandoned_connections();
}

std::shared_ptr<Transaction> Queries::add_transaction() {
  auto transaction = std::make_shared<Transaction>(Transaction{.id = next_transaction_id_++});
  if (statements_.size() < kMaxRecords) transactions_.push_back(transaction);
  return transaction;
}

Statement* Queries::add_statement(Statement&& statement) {
  drop_abandoned_connections();
  if (statements_.size() == kMaxRecords) {
    ++statements_left_out_;
    return nullptr;
  }
  if (const auto connection = statement.connection.lock()) connection->ran = true;
  fit(statement.text);
  fit(statement.error);
  if (backtrace_bytes_ >= kBacktraceBytes) statement.backtrace = nullptr;
  if (statement.backtrace) backtrace_bytes_ += statement.backtrace->encoded.size();
  return &statements_.emplace_back(std::move(statement));
}

std::shared_ptr<Backtrace> Queries::backtrace() {
  if (!Tessary::settings.lumo.collect_backtrace.sql_queries || backtrace_bytes_ >= kBacktraceBytes ||
      statements_.size() == kMaxRecords) {
    return nullptr;
  }
  Tessary::ExecHandler& calls = request.globals.execHandler;
  const Tessary::PhpFunctionTimersSuspender not_the_scripts_time(calls);
  return backtraces_.write(calls.stack_trace(BacktraceWriter::kMaxFrames),
                           backtrace_bytes_ < kBacktraceBytesWithArguments);
}

// Only when there is something new to record: the connections that a script lets go of as it ends are still
// reported. None that holds statements is abandoned.
void Queries::drop_abandoned_connections() {
  if (!std::exchange(any_abandoned_, false)) return;
  std::erase_if(connections_, [](const auto& connection) { return connection->abandoned; });
}

void Queries::close_held(Connection& connection) {
  connection.rshutdown();
  if (connection.handler) connection.handler->close_held(connection);
}

void Queries::fit(std::string& text) {
  if (text.size() <= kShortText) return;
  if (text_bytes_ + text.size() <= kTextBytes) {
    text_bytes_ += text.size();
  } else {
    text = text.substr(0, kShortText - kCut.size()).append(kCut);
    text.shrink_to_fit();
  }
}

// Encoded messages that follow one another read as one, which is how the backtraces join the rest.
std::string Queries::encode() {
  // A transaction's sums are those of its statements, whatever became of each since it ran.
  for (const Statement& statement : statements_) {
    Transaction* transaction = statement.transaction.get();
    if (!transaction) continue;
    transaction->duration += statement.duration;
    if (statement.affected_rows >= 0)
      transaction->affected_rows = std::max<int64_t>(transaction->affected_rows, 0) + statement.affected_rows;
  }
  pb::SqlQueries lists;
  for (const auto& connection : connections_) connection->to_protobuf(*lists.add_connections());
  for (const auto& transaction : transactions_) transaction->to_protobuf(*lists.add_transactions());

  std::string body = lists.SerializeAsString();
  body.reserve(body.size() + backtrace_bytes_ + text_bytes_ + statements_.size() * 2 * kShortText);
  // In the order in which they were sent.
  std::vector<const Statement*> sent;
  sent.reserve(statements_.size());
  for (const Statement& statement : statements_) sent.push_back(&statement);
  if (any_held_) {
    std::ranges::stable_sort(sent, {}, [](const Statement* statement) { return statement->sequence; });
  }
  pb::SqlQuery query;
  WireWriter query_header;
  WireWriter backtrace_header;
  for (const Statement* entry : sent) {
    const Statement& statement = *entry;
    query.Clear();
    query_header.clear();
    backtrace_header.clear();
    statement.to_protobuf(query);
    std::string_view backtrace;
    if (statement.backtrace) {
      backtraces_.hide_later_secrets(*statement.backtrace);
      backtrace = statement.backtrace->encoded;
      backtrace_header.header(pb::SqlQuery::kBacktraceFieldNumber, backtrace.size());
    }
    query_header.header(pb::SqlQueries::kQueriesFieldNumber,
                        query.ByteSizeLong() + backtrace_header.size() + backtrace.size());
    body += query_header.view();
    query.AppendToString(&body);
    body.append(backtrace_header.view()).append(backtrace);
  }

  pb::NotifyRequest stamp;
  YTime::to_protobuf(YTime::now(), *stamp.mutable_timestamp());
  WireWriter head;
  head.raw(stamp.SerializeAsString());
  head.header(pb::NotifyRequest::kSqlQueriesFieldNumber, body.size());
  body.insert(0, head.view());
  return body;
}

void Queries::report() {
  Tessary::rpc::Queue* queue = Tessary::rpc::Queue::instance();
  if (statements_.empty() || !queue || !queue->usable) return;
  // A page may run as many statements as it likes; this is no error of its own to hear of.
  if (statements_left_out_ > 0)
    YLOG(Info, "The SQL report is full: {} statements left out", statements_left_out_);
  const orvane::rpc::Status status = pb::AsyncLumoServiceStub(queue).Notify(request.token, encode());
  if (!status.ok())
    Tessary::rpc::Queue::log_unsent(status, "Failed to send LUMO_SQL_QUERIES: {}", status.message);
}

}  // namespace Lumo::Sql
