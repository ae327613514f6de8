// The SQL collector of one inspected request: its connections, transactions and statements, and their report.
// Request thread only.
//
// Making one registers the drivers' hooks, so it is made during the request start and must outlive the
// request's calls.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "core/tessary_request.h"
#include "core/tessary_settings.h"
#include "lumo/sql/lumo_sql_records.h"

namespace Lumo::Sql {

class Handler;

class Queries {
 public:
  explicit Queries(Tessary::Request& core_request);
  Queries(const Queries&) = delete;
  Queries& operator=(const Queries&) = delete;
  ~Queries();

  // Sends the report and lets go of everything of the script's. The hooks do nothing from then on.
  void rshutdown();

  // The setting is read at each call, so that the script can stop collecting and start again. A connection
  // opened while it is off is not followed, and so neither are its statements.
  bool is_enabled() const { return enabled_ && Tessary::settings.lumo.collect_sql; }

  // `owner` is its object or resource.
  void add_connection(const std::shared_ptr<Connection>& connection, const zval* owner);
  std::shared_ptr<Transaction> add_transaction();
  // Its place in the report, where fetched rows can still be counted; null when the report is full.
  Statement* add_statement(Statement&& statement);
  // For each statement made, in the order in which they are sent.
  uint64_t next_sequence() { return next_sequence_++; }
  // Some statement is finalized out of the order of sending.
  void note_held() { any_held_ = true; }

  // Keeps a password out of the backtraces.
  void add_secret(std::string_view secret) { backtraces_.add_secret(secret); }
  // Of the call that runs now; null when backtraces are not wanted, or there is no more room for them.
  std::shared_ptr<Backtrace> backtrace();

  Tessary::Request& request;
  Tracker tracker;

 private:
  void drop_abandoned_connections();
  static void close_held(Connection& connection);
  void fit(std::string& text);
  std::string encode();
  void report();
  void reset();

  bool enabled_ = true;
  bool any_abandoned_ = false;
  bool any_held_ = false;
  int32_t next_connection_id_ = 1;
  int32_t next_transaction_id_ = 1;
  uint64_t next_sequence_ = 1;
  size_t text_bytes_ = 0;
  size_t backtrace_bytes_ = 0;
  size_t statements_left_out_ = 0;
  BacktraceWriter backtraces_;
  std::vector<std::unique_ptr<Handler>> handlers_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::vector<std::shared_ptr<Transaction>> transactions_;
  std::deque<Statement> statements_;
};

}  // namespace Lumo::Sql
