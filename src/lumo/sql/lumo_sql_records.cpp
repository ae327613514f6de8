#include "lumo/sql/lumo_sql_records.h"

#include <algorithm>

namespace Lumo::Sql {

namespace {

int64_t sum_of_rows(int64_t count, int64_t change) {
  return std::max<int64_t>(std::max<int64_t>(count, 0) + change, 0);
}

}  // namespace

void Transaction::to_protobuf(pb::SqlTransaction& message) const {
  message.set_id(id);
  message.set_affected_rows(static_cast<int32_t>(affected_rows));
  YTime::to_protobuf(duration, *message.mutable_duration());
}

void Connection::on_php_resource_released() {
  ZVAL_UNDEF(&object);
  // With no code running, it is the engine that clears the global variables: the script kept it to the end.
  // One with statements sent and not yet settled has run them.
  if (!closed && !ran && held.empty() && EG(current_execute_data)) abandoned = *any_abandoned = true;
}

void Connection::to_protobuf(pb::SqlConnection& message) const {
  message.set_id(id);
  message.set_driver(static_cast<pb::SqlConnection::Driver>(driver));
  if (!dsn.empty()) message.set_dsn(dsn);
}

void Statement::set_affected_rows(int64_t rows) {
  if (rows >= 0) affected_rows = rows;
}

void Statement::add_affected_rows(int64_t rows) {
  affected_rows = sum_of_rows(affected_rows, rows);
}

void Statement::to_protobuf(pb::SqlQuery& message) const {
  if (const auto live = connection.lock()) message.set_connection_id(live->id);
  message.set_type(static_cast<pb::SqlQuery::Type>(type));
  message.set_flags(async ? 1 : 0);
  if (transaction) message.set_transaction_id(transaction->id);
  message.set_text(text);
  YTime::to_protobuf(duration, *message.mutable_duration());
  if (affected_rows >= 0) message.set_affected_rows(static_cast<int32_t>(affected_rows));
  message.set_status(static_cast<pb::SqlQuery::Status>(status));
  if (status == QueryStatus::ERROR) message.mutable_error()->set_message(error);
}

}  // namespace Lumo::Sql
