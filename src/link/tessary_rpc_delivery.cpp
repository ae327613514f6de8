/*
 * Turns a mixed stream of messages into deliveries for each request. A RequestStart opens a bucket
 * for its token; messages collect there until the daemon supplies a request id, then move to
 * ready_ and are sent from its front. The caller files elements and expires late requests first,
 * then runs w_process_ready_items(), which stops at the first failure and can be called again
 * later. held_bytes_ covers waiting and ready elements alike, so a path that sends or drops one
 * must subtract its bytes.
 */
#include "link/tessary_rpc_delivery.h"

#include <algorithm>
#include <utility>

#include "ycommon/ylogger.h"

namespace Tessary::rpc {
namespace {

using orvane::rpc::Status;

// Well below the number of replies that a daemon's socket holds by default.
constexpr size_t kMaxIdsAtOnce = 256;

}  // namespace

void Delivery::w_handle_element(QueuedElement&& element, YTime::Timestamp now) {
  const uint64_t token = element.token;
  if (element.is_start()) open_bucket(token, now);

  const auto found = buckets_.find(token);
  if (found == buckets_.end()) {
    if (orphans_.first(now)) {
      YLOG(Warning,
           "Received non-RINIT call {} with no existing local request token {}; dropping the request",
           element.method_id, token);
    }
    return;
  }
  TokenBucket& bucket = found->second;
  // The bucket outlives a failed start so that the request's later messages are dropped here
  // rather than counted as orphans.
  if (bucket.start_failed) {
    YLOG(Debug, "Dropping request with local request token {} since RINIT has already failed for this token",
         token);
    if (element.is_end()) {
      erase_bucket(token);
      w_clear_pending_items();
    }
    return;
  }

  // Measured before the move, which may leave the payload empty.
  const size_t bytes = element.bytes();
  if (bucket.request_id) {
    ready_.push_back(std::move(element));
  } else {
    if (element.is_end()) set_deadline(token, now);
    bucket.waiting.push_back(std::move(element));
  }
  held_bytes_ += bytes;
}

void Delivery::open_bucket(uint64_t token, YTime::Timestamp now) {
  if (buckets_.contains(token)) {
    YLOG(Warning,
         "Received RINIT with an existing local request token {}; dropping previous pending requests", token);
    // The sweep must run before the new bucket exists: it keeps whatever has a bucket, so old
    // entries would otherwise pass for the new request's.
    erase_bucket(token);
    w_clear_pending_items();
  }
  // Requests follow one another, so the one before is over even if its RequestEnd was lost. Older ones got
  // their deadline in the same way.
  if (newest_token_) set_deadline(*newest_token_, now);
  newest_token_ = token;
  buckets_[token].waiting.reserve(2);
  awaiting_id_.push_back(token);
}

// The first deadline stands: one set at 10 s falls at 15 s, and a new start at 12 s leaves it
// alone. As the caller's times are monotonic, appending keeps deadlines_ sorted.
void Delivery::set_deadline(uint64_t token, YTime::Timestamp now) {
  const auto found = buckets_.find(token);
  if (found == buckets_.end() || found->second.deadline) return;
  deadlines_.push_back({now + kDeadline, token});
  found->second.deadline = now + kDeadline;
}

void Delivery::w_expire_shutdown_elements(YTime::Timestamp now) {
  const size_t before = buckets_.size();
  for (; !deadlines_.empty(); deadlines_.pop_front()) {
    const Deadline& deadline = deadlines_.front();
    const auto found = buckets_.find(deadline.token);
    // A leftover entry: its bucket is gone, or was replaced under the same token and has another
    // deadline or none.
    if (found == buckets_.end() || found->second.deadline != deadline.time) continue;
    // Later entries are no earlier, so they can wait too. A deadline equal to now counts as
    // reached.
    if (deadline.time > now) break;
    expire(deadline.token, now);
    erase_bucket(deadline.token);
  }
  if (buckets_.size() != before) w_clear_pending_items();
}

void Delivery::w_report_losses(YTime::Timestamp now) {
  log_losses(orphans_.due(now), expired_.due(now));
}

void Delivery::w_report_rest() {
  // The end of the process is the deadline of every request that it still holds.
  const YTime::Timestamp now = YTime::monotonicClock();
  // Reported but not erased. This may add to the count, so rest() has to come after the loop.
  for (const auto& [token, bucket] : buckets_) expire(token, now);
  log_losses(orphans_.rest(), expired_.rest());
}

void Delivery::expire(uint64_t token, YTime::Timestamp now) {
  if (expired_.first(now))
    YLOG(Warning, "RSHUTDOWN deadline reached; dropping PHP request with token {}", token);
}

void Delivery::log_losses(uint64_t orphans, uint64_t expired) {
  if (orphans > 0) {
    YLOG(Warning, "Received {} more non-RINIT calls with no existing local request token; dropped them",
         orphans);
  }
  if (expired > 0) YLOG(Warning, "RSHUTDOWN deadline reached; dropped {} more PHP requests", expired);
}

// With 600 tokens waiting, the rounds ask for 256, 256 and 88 ids, and each sends what has become
// ready before the next one asks.
bool Delivery::w_process_ready_items() {
  while (has_work()) {
    if (!awaiting_id_.empty() && !w_get_request_ids()) return false;
    while (!ready_.empty()) {
      if (!w_send_notification()) return false;
    }
  }
  return true;
}

bool Delivery::w_get_request_ids() {
  const size_t count = std::min(awaiting_id_.size(), kMaxIdsAtOnce);
  for (size_t i = 0; i < count; ++i) {
    YLOG(Debug, "requesting request ID for local request token {}", awaiting_id_[i]);
  }
  std::vector<uint64_t> ids;
  ids.reserve(count);
  daemon_.get_request_ids(count, ids);
  // Ids are matched to tokens by position, oldest first. After a short answer the tokens left over
  // stay queued for the next pass.
  for (const uint64_t id : ids) {
    const uint64_t token = awaiting_id_.front();
    awaiting_id_.pop_front();
    w_update_token_bucket(token, id);
  }
  return ids.size() == count;
}

void Delivery::w_update_token_bucket(uint64_t token, uint64_t request_id) {
  YLOG(Debug, "updating local request token {} with request ID {}", token, request_id);
  // at() relies on awaiting_id_ naming only tokens that have a bucket, which the sweep after
  // erase_bucket() upholds.
  TokenBucket& bucket = buckets_.at(token);
  bucket.request_id = request_id;
  // Moved in one go, so messages that arrive from now on queue behind these.
  for (QueuedElement& element : std::exchange(bucket.waiting, {})) ready_.push_back(std::move(element));
}

// Sends the first ready element.
bool Delivery::w_send_notification() {
  QueuedElement element = std::move(ready_.front());
  ready_.pop_front();
  // Taken before notify(), which may take the frames.
  const size_t bytes = element.bytes();
  held_bytes_ -= bytes;

  const auto found = buckets_.find(element.token);
  // It was queued behind its own RequestEnd.
  if (found == buckets_.end()) return true;
  const uint64_t id = found->second.request_id.value_or(0);

  YLOG(Verbose, "sending notification: method_id={}, token={}, request_id={}", element.method_id,
       element.token, id);
  const Status status = daemon_.notify(element, id);
  if (status.code == Status::kBusy) {
    // Back at the front, it keeps its place in the order and is tried first in the next pass.
    ready_.push_front(std::move(element));
    held_bytes_ += bytes;
    return false;
  }
  if (!status.ok() && element.is_start()) {
    // From now on w_handle_element() drops what arrives for this token.
    found->second.start_failed = true;
    YLOG(Warning, "Failed to notify the daemon: {} (method: RINIT, PHP request token: {}, request ID: {})",
         status.message, element.token, id);
  } else if (!status.ok()) {
    YLOG(Debug, "Failed to notify the daemon: {} (method: {}, PHP request token: {}, request ID: {})",
         status.message, element.method_id, element.token, id);
  }
  // A busy answer has returned above, so a RequestEnd that is to be retried keeps its bucket.
  if (element.is_end()) buckets_.erase(found);
  if (!status.ok()) return false;
  orphans_.resumed();
  expired_.resumed();
  return true;
}

// Subtracts only the waiting elements; those in ready_ still count until w_clear_pending_items(),
// which the caller must run afterwards.
void Delivery::erase_bucket(uint64_t token) {
  for (const QueuedElement& element : buckets_.at(token).waiting) held_bytes_ -= element.bytes();
  buckets_.erase(token);
}

// Forgets the rest of the tokens whose buckets were erased: one sweep, however many they are.
void Delivery::w_clear_pending_items() {
  std::erase_if(awaiting_id_, [&](uint64_t token) { return !buckets_.contains(token); });
  std::erase_if(ready_, [&](const QueuedElement& element) {
    if (buckets_.contains(element.token)) return false;
    held_bytes_ -= element.bytes();
    return true;
  });
}

}  // namespace Tessary::rpc
