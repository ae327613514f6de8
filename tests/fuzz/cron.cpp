// The input is a script's cron expression. One that is accepted holds nothing that could start another line
// or a command in a crontab, and a list is as good as its items.

#include <algorithm>
#include <cctype>
#include <string>

#include "fuzz.h"
#include "ycommon/ycron_schedule.h"

namespace {

bool belongs_in_cron(unsigned char c) {
  return std::isalnum(c) || std::string_view(" \t*,-/@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

void fuzz(std::string_view input) {
  const std::string text(input);
  const CronSchedule schedule(text);
  FUZZ_CHECK(schedule.expression() == input);
  FUZZ_CHECK(CronSchedule(" " + text + "\t").error() == schedule.error());
  if (!schedule.valid()) return;

  FUZZ_CHECK(std::ranges::all_of(input, belongs_in_cron));
  FUZZ_CHECK(!CronSchedule(text + " *").valid());
  if (input.find('@') != std::string_view::npos) return;
  const std::string fields = text.substr(text.find_first_not_of(" \t"));
  FUZZ_CHECK(CronSchedule("59," + fields).valid() && !CronSchedule("60," + fields).valid());
}
