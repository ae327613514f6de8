// What the six drivers share: the gate in front of every hook, and the steps by which a call becomes a
// record. A driver adds a table of hooks and its way of reading errors. Request thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lumo/sql/lumo_sql_bound_params.h"
#include "lumo/sql/lumo_sql_call.h"
#include "lumo/sql/lumo_sql_dsn.h"
#include "lumo/sql/lumo_sql_mysql.h"
#include "lumo/sql/lumo_sql_queries.h"
#include "ycommon/ylogger.h"

namespace Lumo::Sql {

// Never reported itself; its executions are.
struct Prepared : Resource {
  explicit Prepared(Scanner dialect) : params(dialect) {}

  void set_sql(std::string_view text) {
    sql = text;
    type = params.dialect().type_of(text);
  }

  std::weak_ptr<Connection> connection;
  std::string sql;
  StatementType type = StatementType::OTHER;
  bool async = false;
  bool executed = false;
  // How many placeholders the server found in it, where the driver keeps that.
  std::optional<size_t> placeholders;
  // Of preparing and binding, until the next execution takes it over.
  YTime::Duration duration{};
  BoundParams params;
};

class Handler {
 public:
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;
  virtual ~Handler() = default;

  // Places it in the transaction that its connection has it in, opening or ending one as the statement did,
  // and hands it to the collector, whose answer this is.
  Statement* finalize_query(Statement&& statement);

  // A statement whose outcome arrives after the call that sent it (an asynchronous send, or a later result
  // that may still fail) is held on its connection and finalized when the outcome arrives, keeping its place
  // in the report. The connection must be alive.
  void hold(Statement&& statement);
  // The oldest statement that `connection` holds; null when it holds none.
  static Statement* oldest_held(Connection& connection) {
    return connection.held.empty() ? nullptr : &connection.held.front();
  }
  // Takes the oldest out, to be finalized by the caller. There must be one.
  static Statement take_held(Connection& connection);
  // Finalizes the oldest, as it stands now. There must be one.
  Statement* release_held(Connection& connection) { return finalize_query(take_held(connection)); }
  // Finalizes the oldest `count`, with their outcome unknown, or failed with `error`. Nothing of the
  // connection is touched once the first is finalized, which may drop the connection's last owner.
  void close_held(Connection& connection, size_t count = SIZE_MAX, std::string_view error = {});

 protected:
  // For a hook that runs whatever became of the call.
  static constexpr Types kAlways = 0;
  // For one that runs before the call.
  static constexpr Types kBefore = ~Types{0};
  static constexpr std::string_view kNoConnection = "No Lumo SQL Connection object";

  template <typename Driver>
  struct Hook {
    std::string_view name;
    // The results at which it runs.
    Types results;
    void (Driver::*body)(const Call&);
    // For a function: the parameter that stands for a method's object, if any.
    std::string_view subject = {};
  };

  // `dialect` is that of every connection, unless the driver sets another.
  Handler(Queries& collector, DriverType type, Scanner dialect)
      : queries(collector), scanner(dialect), type_(type) {}

  // The table must be static.
  template <typename Driver, size_t kCount>
  void install(std::string_view driver_name, const Hook<Driver> (&hooks)[kCount]) {
    for (const Hook<Driver>& hook : hooks) {
      subscribe(hook.name, hook.results, [this, &hook](Tessary::PhpFrame& frame, Tessary::PhpFunction&) {
        if (const auto call = admit(frame, hook.name, hook.results, hook.subject)) {
          (static_cast<Driver*>(this)->*hook.body)(*call);
        }
      });
    }
    YLOG(Debug, "Lumo {} handler created", driver_name);
  }

  // Whether, and under which name, a hook tells the verbose log that it runs.
  virtual std::string_view log_name(std::string_view /*function*/) const { return {}; }
  // Of the last call on that connection or statement; empty when there is none.
  virtual std::string get_error_message(zval* subject) const = 0;

  template <typename T = Connection>
  std::shared_ptr<T> add_connection(const zval* owner, std::string&& dsn,
                                    std::shared_ptr<T> connection = std::make_shared<T>()) {
    connection->driver = type_;
    connection->dsn = std::move(dsn);
    connection->scanner = scanner;
    connection->handler = this;
    queries.add_connection(connection, owner);
    return connection;
  }

  // Both tell the collector what to keep out of the backtraces.
  void note_password(const zval* password) { queries.add_secret(text_of(password).value_or("")); }
  std::string without_secrets(CleanDsn dsn);

  // Null, and logged, when the value has no such record. That is no fault of the script's, which may have
  // made the value before it could be watched, or in a way that we do not follow.
  template <typename T = Connection>
  std::shared_ptr<T> connection_of(const zval* owner, std::string_view complaint = kNoConnection) const {
    auto record = queries.tracker.find<T>(owner);
    if (!record) YLOG(Debug, "{}", complaint);
    return record;
  }
  template <typename T = Prepared>
  std::shared_ptr<T> prepared_of(const zval* owner) const {
    return connection_of<T>(owner, "No Lumo SQL Statement object");
  }
  static std::shared_ptr<Connection> connection_of(const Prepared& prepared, std::string_view complaint);

  // Tied to `owner` if there is one.
  template <typename T = Prepared>
  std::shared_ptr<T> prepare(const Call& call, const std::shared_ptr<Connection>& connection,
                             const zval* owner, std::string_view sql) {
    if (connection->mysql) follow_sql_mode(*connection);
    auto prepared = std::make_shared<T>(connection->scanner);
    prepared->connection = connection;
    prepared->set_sql(sql);
    prepared->duration = call.duration();
    if (owner) queries.tracker.attach(owner, prepared);
    return prepared;
  }

  // In `dialect`, or in the handler's own.
  std::string with_values(std::string_view sql, zend_array* values, Scanner dialect) const;
  std::string with_values(std::string_view sql, zend_array* values) const {
    return with_values(sql, values, scanner);
  }

  // Each has the call's time and backtrace, and belongs to the connection's open transaction.
  Statement statement(const Call& call, const std::shared_ptr<Connection>& connection, StatementType type,
                      std::string text = {});
  // With a list of values for its placeholders, if any.
  Statement query(const Call& call, const std::shared_ptr<Connection>& connection, std::string_view sql,
                  zend_array* values = nullptr);
  // `text` is given when it is not to be made now, from the values that `prepared` holds.
  Statement execution(const Call& call, Prepared& prepared, std::optional<std::string> text = {});

  // Sets the status, and for a failure the error that `subject` holds. Returns `succeeded`.
  bool settle(Statement& statement, bool succeeded, zval* subject) const;
  // For a settled statement of a MySQL session: held while the server still has results of it to send, else
  // finalized. A success means that what the connection held was answered unseen, as a driver that drains
  // the results of a statement that the script lets go of does, or never.
  void finalize_or_hold(Statement&& statement);
  // `call` read a later result of the oldest statement that `connection` holds, which must be a MySQL
  // session: it failed the statement with `error`, or completed it if no more follow. A failure without an
  // error leaves results that the page never read, and an outcome unknown.
  void settle_later_result(const Call& call, Connection& connection, std::string error);

  // The bodies of hooks that are the same for several drivers.
  void record_transaction_call(const Call& call, StatementType type,
                               std::string_view complaint = kNoConnection);
  void on_close(const Call& call);
  void on_release(const Call& call) { queries.tracker.detach(call.subject()); }

  Queries& queries;
  const Scanner scanner;

 private:
  void place_in_transaction(Connection& connection, Statement& statement);
  size_t follow_words(Connection& connection, Statement& statement, bool known);
  void subscribe(std::string_view name, Types results, Tessary::CallCallback callback);
  std::optional<Call> admit(const Tessary::PhpFrame& frame, std::string_view name, Types results,
                            std::string_view subject) const;

  const DriverType type_;
};

// PostgreSQL answers the COMMIT of a transaction that has failed with ROLLBACK, and commits nothing.
inline constexpr std::string_view kRolledBack = "Rolled back: the transaction had failed";

// Whether a statement asks for a commit: a COMMIT, or an END, which is one where the database has that word.
inline bool commits(const Scanner& scanner, StatementType type, std::string_view text) {
  return type == StatementType::COMMIT ||
         (type == StatementType::OTHER && is_end(scanner.transaction_word_of(text)));
}

// Of such a statement that the server answered with ROLLBACK.
inline void fail_as_rolled_back(Statement& made) {
  made.status = QueryStatus::ERROR;
  made.error = kRolledBack;
  made.reset_affected_rows();
}

std::unique_ptr<Handler> make_pdo_handler(Queries& queries);
std::unique_ptr<Handler> make_mysqli_handler(Queries& queries);
std::unique_ptr<Handler> make_pgsql_handler(Queries& queries);
std::unique_ptr<Handler> make_sqlite_handler(Queries& queries);
std::unique_ptr<Handler> make_oci8_handler(Queries& queries);
std::unique_ptr<Handler> make_sqlsrv_handler(Queries& queries);

}  // namespace Lumo::Sql
