// Keeps the losses of a lagging daemon from flooding the log. While the daemon lags, every request may lose
// many messages, and a warning for each would fill a disk within minutes on a busy host. So the first loss of
// an outage is logged in full, and the rest by their number: once delivery resumes, and once a minute while
// the outage lasts. Two lines of one kind are never less than kQuiet apart, however often delivery stops and
// starts.
//
// Each thread counts its own losses: the request thread those of the queue, the sender thread those of
// delivery. Nothing here is shared, so a forked child, which makes a queue of its own, starts with no count
// of its parent's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ycommon/ytime.h"

namespace Tessary::rpc {

// The losses of one kind. A plain value, of one thread.
class LossCount {
 public:
  static constexpr std::chrono::seconds kQuiet{10};
  static constexpr std::chrono::seconds kReminder{60};

  // At each loss. True when it is to be logged in full; otherwise it is counted.
  bool first(YTime::Timestamp now);

  // Delivery goes on again: the outage, if any, is over.
  void resumed() { outage_ = false; }

  bool outage() const { return outage_; }
  bool pending() const { return count_ > 0; }

  // The number of losses counted since the last line, when it is time to log it; else 0. A number once given
  // is not given again.
  uint64_t due(YTime::Timestamp now);

  // What is counted and not yet logged, for a thread's last words.
  uint64_t rest() { return std::exchange(count_, 0); }

 private:
  bool outage_ = false;
  uint64_t count_ = 0;
  std::optional<YTime::Timestamp> last_line_;
};

// The messages that the queue had no room for, by the warning that tells of them. Request thread only.
class Refusals {
 public:
  // Logs `line` if it starts an outage of its kind; counts it otherwise. A kind is told by its line, so a
  // line must name no request of its own.
  void lost(std::string_view line, YTime::Timestamp now);

  // After each message that the queue took: tells whether the queue has room again.
  bool outage() const { return outage_; }
  void resumed();

  bool pending() const { return pending_; }
  // Logs the numbers that are due.
  void report(YTime::Timestamp now);
  // Logs every number that is left.
  void report_rest();

 private:
  struct Kind {
    std::string line;
    LossCount count;
  };

  static void log_count(const Kind& kind, uint64_t count);

  std::vector<Kind> kinds_;
  bool outage_ = false;
  bool pending_ = false;
};

}  // namespace Tessary::rpc
