#include "jq/jq_schedule.h"

namespace Tessary::JQ {

void ScheduledTime::to_protobuf(AttrList& attrs) const {
  if (!time) return;
  google::protobuf::Timestamp& message = *attr(attrs, JobAttr::ScheduledTime).mutable_timestamp_value();
  message.set_seconds(time->seconds);
  message.set_nanos(time->nanoseconds);
}

void RecurringSchedule::to_protobuf(AttrList& attrs) const {
  if (const std::string* text = expression()) attr(attrs, JobAttr::Cron).set_string_value(*text);
}

std::optional<Schedule> schedule_of(const proto::Job& job) {
  if (!job.has_definition() || !job.has_run_info()) return {};
  const auto& attrs = job.definition().attrs().values();
  if (const auto time = attrs.find(JobAttr::ScheduledTime); time != attrs.end()) {
    if (!time->second.has_timestamp_value()) return {};
    return ScheduledTime{to_time(time->second.timestamp_value())};
  }
  if (const auto cron = attrs.find(JobAttr::Cron); cron != attrs.end()) {
    if (!cron->second.has_string_value()) return {};
    return RecurringSchedule{CronSchedule(cron->second.string_value())};
  }
  if (!job.run_info().has_scheduled_time()) return {};
  return ScheduledTime{to_time(job.run_info().scheduled_time())};
}

}  // namespace Tessary::JQ
