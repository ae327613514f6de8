// The sender thread's client: logs it in, pings while there is nothing to send, and reports each outage
// once. Sender thread only.
#pragma once

#include "link/tessary_rpc_delivery.h"
#include "link/tessary_rpc_queue.h"
#include "link/tessary_rpc_update_handler.h"
#include "yrpc/client.h"

namespace Tessary::rpc {

class Connection final : public Delivery::Daemon {
 public:
  Connection(const Queue::Options& options, orvane::transport::Waiter& waiter);

  void get_request_ids(size_t count, std::vector<uint64_t>& ids) override;
  orvane::rpc::Status notify(QueuedElement& element, uint64_t request_id) override;

  void w_maybe_ping();
  void postpone_ping();
  YTime::Timestamp next_ping() const { return next_ping_; }

  orvane::transport::Client& client() { return client_; }

 private:
  orvane::rpc::Status w_login_cb();
  orvane::rpc::Status w_ready_cb();
  orvane::rpc::Status w_disconnected_cb();
  orvane::rpc::Status w_ping_daemon();
  void warn_once(const orvane::rpc::Status& status);

  orvane::rpc::v1::LoginRequest login_;
  UpdateHandler update_handler_;
  orvane::transport::Client client_;
  YTime::Timestamp next_ping_{};
  bool ready_ = false;
  bool failure_logged_ = false;
};

}  // namespace Tessary::rpc
