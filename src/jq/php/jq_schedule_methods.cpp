// The methods of ScheduledTime and RecurringSchedule.

#include "jq/php/jq_php_class.h"
#include "jq/php/jq_php_values.h"

// Needs the headers above, and does not declare its own linkage.
extern "C" {
#include <ext/date/php_date.h>
}

using namespace Tessary::JQ;

void Tessary::JQ::create_php_date_time_immutable(zval* result, Time time) {
  ZVAL_NULL(result);
  if (time.seconds == 0 && time.nanoseconds == 0) return;
  if (time.nanoseconds < 0 || time.nanoseconds >= std::nano::den || time.seconds == INT64_MAX) return;
  const int32_t rounded = (time.nanoseconds + 500) / 1000;
  php_date_instantiate(php_date_get_immutable_ce(), result);
  php_date_initialize_from_ts_long(Z_PHPDATE_P(result), time.seconds + rounded / std::micro::den,
                                   rounded % std::micro::den);
}

JQ_METHOD(ScheduledTime, __construct) {
  zval* date = nullptr;
  JQ_ARGUMENTS("O", &date, php_date_get_interface_ce());
  const timelib_time* time = Z_PHPDATE_P(date)->time;
  if (!time)
    throw Exception(Error::InvalidArgument, "The DateTime object has not been correctly initialized");
  PhpClass<ScheduledTime>::get_me(ZEND_THIS).time = {time->sse, static_cast<int32_t>(time->us * 1000)};
}

JQ_METHOD(ScheduledTime, getSchedule) {
  ZEND_PARSE_PARAMETERS_NONE();
  create_php_date_time_immutable(return_value,
                                 PhpClass<ScheduledTime>::get_me(ZEND_THIS).time.value_or(Time{}));
}

JQ_METHOD(RecurringSchedule, __construct) {
  zend_string* crontab = nullptr;
  JQ_ARGUMENTS("S", &crontab);
  const CronSchedule& cron =
      PhpClass<RecurringSchedule>::get_me(ZEND_THIS).cron.emplace(std::string(Tessary::view(crontab)));
  if (!cron.valid()) throw Exception(Error::InvalidArgument, cron.error());
}

JQ_METHOD(RecurringSchedule, getSchedule) {
  ZEND_PARSE_PARAMETERS_NONE();
  return_text(return_value, PhpClass<RecurringSchedule>::get_me(ZEND_THIS).expression());
}
