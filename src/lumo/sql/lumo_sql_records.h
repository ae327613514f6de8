// What a request did with its databases, as it will be reported. Request thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/php/engine.h"
#include "lumo/sql/lumo_sql_backtrace.h"
#include "lumo/sql/lumo_sql_scanner.h"
#include "lumo/sql/lumo_sql_tracker.h"
#include "orvane/rpc/lumo/v1/sql.pb.h"
#include "ycommon/ytime.h"

namespace Lumo::Sql {

namespace pb = orvane::rpc::lumo::v1;

// The numbers are those of the report.
enum class DriverType : uint8_t { PDO, MYSQLI, PGSQL, SQLITE, SQLSRV, OCI8 };
enum class QueryStatus : uint8_t { SUCCESS, ERROR, UNKNOWN };

inline constexpr int64_t kUnknownRows = -1;

class Handler;
struct Statement;

// Of a connection, as its driver knows it without asking the server. RUNNING: a text of several statements
// still runs, which the server holds in one transaction of its own unless the text opens one.
enum class TransactionState : uint8_t { UNKNOWN, NONE, OPEN, RUNNING };

struct Transaction {
  void to_protobuf(pb::SqlTransaction& message) const;

  int32_t id = 0;
  // The server's own, for a text of several statements, which ends with the text.
  bool implicit = false;
  // Both are those of its statements, summed as the report is made. Unknown while none of them has a count.
  int64_t affected_rows = kUnknownRows;
  YTime::Duration duration{};
};

struct Connection : Resource {
  void on_php_resource_released() override;
  // The request ends: what the connection holds will not be answered.
  virtual void rshutdown() {}
  void to_protobuf(pb::SqlConnection& message) const;

  int32_t id = 0;
  DriverType driver{};
  // Empty until it has connected.
  std::string dsn;
  // How its database reads SQL, and how its driver finds the placeholders.
  Scanner scanner{Scanner::kStandard};
  // The script's object, not counted; undefined for a resource and once the object is gone.
  zval object{};
  // One that the script closed, or that has statements in the report or sent, is reported even after the
  // script lets go of it.
  bool closed = false;
  bool ran = false;
  bool abandoned = false;
  // The collector's flag that some connection is abandoned.
  bool* any_abandoned = nullptr;
  // Whether it has a transaction open now. Where the driver cannot tell, the statements' words decide.
  virtual TransactionState transaction_state() { return TransactionState::UNKNOWN; }

  // The transaction of its statements, as the report has it.
  std::shared_ptr<Transaction> open_transaction;
  // A MySQL or MariaDB session, whose server commits what is open when another transaction begins.
  bool mysql = false;
  // Of such a session: mysqlnd's function that lists the ways to find its connection behind an object, looked
  // up at first use.
  void* mysqlnd_apis = nullptr;
  // Whose records these are.
  Handler* handler = nullptr;
  // Sent, and waiting for their outcome, oldest first; see Handler::hold.
  std::vector<Statement> held;
};

// One SQL text that was run, one execution of a prepared statement, or one transaction call.
struct Statement {
  // A negative count cannot be set.
  void set_affected_rows(int64_t rows);
  void add_affected_rows(int64_t rows);
  void reset_affected_rows() { affected_rows = kUnknownRows; }

  bool succeeded() const { return status == QueryStatus::SUCCESS; }

  // All but the backtrace, which is encoded already.
  void to_protobuf(pb::SqlQuery& message) const;

  std::weak_ptr<Connection> connection;
  std::shared_ptr<Transaction> transaction;
  // Its place in the order of sending, which the report keeps whenever its outcome came.
  uint64_t sequence = 0;
  StatementType type = StatementType::OTHER;
  QueryStatus status = QueryStatus::UNKNOWN;
  bool async = false;
  // With the bound values in place.
  std::string text;
  std::string error;
  YTime::Duration duration{};
  int64_t affected_rows = kUnknownRows;
  std::shared_ptr<Backtrace> backtrace;
};

}  // namespace Lumo::Sql
