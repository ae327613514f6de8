// When a job runs: once, or by a cron expression. Plain values.
#pragma once

#include <variant>

#include "jq/jq_attrs.h"
#include "ycommon/ycron_schedule.h"
#include "ycommon/ytime.h"

namespace Tessary::JQ {

// In parts, because a script's dates reach further than 64 bits of nanoseconds.
using Time = YTime::Parts;

inline Time to_time(const google::protobuf::Timestamp& message) {
  return {message.seconds(), message.nanos()};
}

struct ScheduledTime {
  void to_protobuf(AttrList& attrs) const;

  std::optional<Time> time;
};

struct RecurringSchedule {
  // Null unless there is a valid one.
  const std::string* expression() const { return cron && cron->valid() ? &cron->expression() : nullptr; }

  void to_protobuf(AttrList& attrs) const;

  std::optional<CronSchedule> cron;
};

using Schedule = std::variant<ScheduledTime, RecurringSchedule>;

// What the job was scheduled with, or else the time that the daemon chose for it.
std::optional<Schedule> schedule_of(const proto::Job& job);

}  // namespace Tessary::JQ
