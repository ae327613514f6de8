// A cron expression and whether it is well formed: five fields of lists, ranges and steps, with names for
// months and days, or a word such as "@hourly". Working out the times is left to the daemon. A plain value.
#pragma once

#include <string>

class CronSchedule {
 public:
  explicit CronSchedule(std::string expression);

  bool valid() const { return error_.empty(); }
  // Names the field at fault.
  const std::string& error() const { return error_; }
  const std::string& expression() const { return expression_; }

 private:
  std::string expression_;
  std::string error_;
};
