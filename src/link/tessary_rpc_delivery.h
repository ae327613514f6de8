// Files one-way messages by local request token, has the daemon give each token a request id, and sends the
// messages under that id in the order in which they were queued. Sender thread only.
//
// It knows neither sockets nor the clock: times are monotonic, and the caller's.
#pragma once

#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "link/tessary_rpc_element.h"
#include "link/tessary_rpc_losses.h"
#include "ycommon/ytime.h"
#include "yrpc/status.h"

namespace Tessary::rpc {

class Delivery {
 public:
  class Daemon {
   public:
    virtual ~Daemon() = default;

    // Appends `count` ids, or fewer after a failure.
    virtual void get_request_ids(size_t count, std::vector<uint64_t>& ids) = 0;

    // May take the frames, unless it answers kBusy.
    virtual orvane::rpc::Status notify(QueuedElement& element, uint64_t request_id) = 0;
  };

  // How long a request that is over may wait to be delivered.
  static constexpr std::chrono::seconds kDeadline{5};

  explicit Delivery(Daemon& daemon) : daemon_(daemon) {}

  void w_handle_element(QueuedElement&& element, YTime::Timestamp now);
  void w_expire_shutdown_elements(YTime::Timestamp now);

  // False when a failure ended the pass.
  bool w_process_ready_items();

  // Logs the numbers of dropped messages that are due, or, at the end, every number left, the requests still
  // held counted as dropped at their deadline.
  void w_report_losses(YTime::Timestamp now);
  void w_report_rest();

  bool has_work() const { return !awaiting_id_.empty() || !ready_.empty(); }
  size_t held_bytes() const { return held_bytes_; }

 private:
  struct TokenBucket {
    bool start_failed = false;
    std::vector<QueuedElement> waiting;
    std::optional<uint64_t> request_id;
    std::optional<YTime::Timestamp> deadline;
  };

  struct Deadline {
    YTime::Timestamp time;
    uint64_t token;
  };

  void open_bucket(uint64_t token, YTime::Timestamp now);
  void set_deadline(uint64_t token, YTime::Timestamp now);
  bool w_get_request_ids();
  void w_update_token_bucket(uint64_t token, uint64_t request_id);
  bool w_send_notification();
  void erase_bucket(uint64_t token);
  // A request that will never be delivered.
  void expire(uint64_t token, YTime::Timestamp now);
  static void log_losses(uint64_t orphans, uint64_t expired);
  void w_clear_pending_items();

  Daemon& daemon_;
  std::unordered_map<uint64_t, TokenBucket> buckets_;
  std::optional<uint64_t> newest_token_;
  // Exactly the tokens whose bucket has no id, oldest first.
  std::deque<uint64_t> awaiting_id_;
  std::deque<QueuedElement> ready_;
  // Earliest first. An entry may outlive its bucket.
  std::deque<Deadline> deadlines_;
  size_t held_bytes_ = 0;
  // Messages of requests whose RequestStart never came, and requests not delivered in time.
  LossCount orphans_;
  LossCount expired_;
};

}  // namespace Tessary::rpc
