#include "link/tessary_rpc_losses.h"

#include <algorithm>

#include "ycommon/ylogger.h"

namespace Tessary::rpc {

bool LossCount::first(YTime::Timestamp now) {
  // An outage that starts soon after the last line is told by its number alone.
  const bool starts = !outage_ && count_ == 0 && (!last_line_ || now >= *last_line_ + kQuiet);
  outage_ = true;
  if (starts) {
    last_line_ = now;
    return true;
  }
  ++count_;
  return false;
}

uint64_t LossCount::due(YTime::Timestamp now) {
  // A number is counted only after a first line, so there is a last line.
  if (count_ == 0 || now < *last_line_ + (outage_ ? kReminder : kQuiet)) return 0;
  last_line_ = now;
  return std::exchange(count_, 0);
}

void Refusals::lost(std::string_view line, YTime::Timestamp now) {
  auto kind = std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& each) { return each.line == line; });
  if (kind == kinds_.end()) kind = kinds_.insert(kinds_.end(), {std::string(line), {}});
  outage_ = true;
  if (kind->count.first(now)) {
    YLOG(Warning, "{}", line);
    return;
  }
  pending_ = true;
  report(now);
}

void Refusals::resumed() {
  outage_ = false;
  for (Kind& kind : kinds_) kind.count.resumed();
}

void Refusals::report(YTime::Timestamp now) {
  pending_ = false;
  for (Kind& kind : kinds_) {
    log_count(kind, kind.count.due(now));
    pending_ = pending_ || kind.count.pending();
  }
}

void Refusals::report_rest() {
  for (Kind& kind : kinds_) log_count(kind, kind.count.rest());
  pending_ = false;
}

void Refusals::log_count(const Kind& kind, uint64_t count) {
  if (count > 0) YLOG(Warning, "{} ({} more times)", kind.line, count);
}

}  // namespace Tessary::rpc
