/*
 * Runs cron expressions through the parser, first ones it must accept and then ones it must refuse
 * with an exact message. The messages name the field, quote its text and give the permitted range.
 */
#include "ycommon/ycron_schedule.h"

#include <gtest/gtest.h>

namespace {

TEST(CronSchedule, Accepts) {
  for (const char* text : {"* * * * *", "0 0 1 1 0", "59 23 31 12 7", " */15\t9-17/2  1,15 * MON-fri ",
                           "5/10 0 * jan,Mar-DEC/3 fri-sun", "0 0 * * sun-sat", "*/60 */24 */31 */12 */7",
                           "@hourly", "@annually"}) {
    const CronSchedule cron(text);
    EXPECT_TRUE(cron.valid()) << text << ": " << cron.error();
    // The expression is kept as it was written, with its outer blanks, tabs and mixed case.
    EXPECT_EQ(cron.expression(), text);
  }
}

TEST(CronSchedule, SaysWhatIsWrong) {
  // 4294967296 is 2^32, which would wrap to a valid 0 if it were held in 32 bits. Names belong to
  // their own field, so mon is no month.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Expected 5 fields, found 0"},
      {"* * * * * *", "Expected 5 fields, found 6"},
      {"@reboot", "Unknown schedule '@reboot'"},
      {"60 * * * *", "Invalid minute field '60': values must be from 0 to 59"},
      {"4294967296 * * * *", "Invalid minute field '4294967296': values must be from 0 to 59"},
      {"1, * * * *", "Invalid minute field '1,': values must be from 0 to 59"},
      {"*/0 * * * *", "Invalid minute field '*/0': the step must be from 1 to 60"},
      {"* */25 * * *", "Invalid hour field '*/25': the step must be from 1 to 24"},
      {"* 1-24 * * *", "Invalid hour field '1-24': values must be from 0 to 23"},
      {"* 1-2-3 * * *", "Invalid hour field '1-2-3': values must be from 0 to 23"},
      {"* * 0 * *", "Invalid day of month field '0': values must be from 1 to 31"},
      {"* * * mon *", "Invalid month field 'mon': values must be from 1 to 12"},
      {"* * * dec-jan *", "Invalid month field 'dec-jan': the range runs backwards"},
      {"* * * * 8", "Invalid day of week field '8': values must be from 0 to 7"},
  };
  for (const auto& [text, error] : cases) {
    const CronSchedule cron(text);
    EXPECT_FALSE(cron.valid()) << text;
    EXPECT_EQ(cron.error(), error);
  }
}

}  // namespace
