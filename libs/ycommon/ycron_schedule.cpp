/*
 * Looks for the first fault in a cron expression and keeps it as text, which is empty for a good
 * one. The expression is split into words at blanks, each word into items at commas, and each item
 * into a step and a low and high value. The word's position picks the row of kFields that sets its
 * limits.
 */
#include "ycommon/ycron_schedule.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <vector>

#include "ycommon/yutils.h"

namespace {

using std::string_view;

// A name's value is its index plus the field's first value: "mar" has index 2 and so means 3.
constexpr string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr string_view kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr string_view kShorthands[] = {"@yearly", "@annually", "@monthly", "@weekly",
                                       "@daily",  "@midnight", "@hourly"};

struct Field {
  string_view title;
  unsigned first;
  unsigned last;
  std::span<const string_view> names{};
};

constexpr Field kFields[] = {
    {"minute", 0, 59},
    {"hour", 0, 23},
    {"day of month", 1, 31},
    {"month", 1, 12, kMonths},
    {"day of week", 0, 7, kDays},
};

// Keeps the empty pieces.
std::vector<string_view> split(string_view text, string_view separators) {
  std::vector<string_view> pieces;
  // After the last piece `end` is npos, and npos + 1 wraps to 0, so nothing more is removed and
  // the loop ends. "1,,2" gives an empty middle piece, which number() then refuses.
  for (size_t end = 0; end != string_view::npos; text.remove_prefix(end + 1)) {
    end = text.find_first_of(separators);
    pieces.push_back(text.substr(0, end));
  }
  return pieces;
}

std::optional<unsigned> number(string_view text, unsigned lowest, unsigned highest) {
  unsigned value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Comparing `stop` with the end refuses trailing characters, as in "5x".
  if (error != std::errc() || stop != end || value < lowest || value > highest) return {};
  return value;
}

// Sunday is both 0 and 7, so a name takes the first of its values that is not below `from`.
std::optional<unsigned> value_of(const Field& field, string_view text, unsigned from) {
  // `from` must not be below field.first, or the unsigned index would wrap.
  for (unsigned i = from - field.first; i < field.names.size(); ++i) {
    if (YUtils::equals_ignore_case(field.names[i], text)) return field.first + i;
  }
  return number(text, from, field.last);
}

std::string fault_in_item(const Field& field, string_view item) {
  if (const size_t slash = item.find('/'); slash != string_view::npos) {
    // A step as long as the whole field is common in crontabs: "*/24" for once a day.
    const unsigned longest = field.last - field.first + 1;
    if (!number(item.substr(slash + 1), 1, longest)) {
      return fmt::format("the step must be from 1 to {}", longest);
    }
    item = item.substr(0, slash);
  }
  if (item == "*") return {};

  const size_t dash = item.find('-');
  const string_view low = item.substr(0, dash);
  const string_view high = dash == string_view::npos ? low : item.substr(dash + 1);
  const std::optional<unsigned> start = value_of(field, low, field.first);
  // The high end is first tried against the whole field, so that a value out of range is not
  // reported as a backward range.
  if (!start || !value_of(field, high, field.first)) {
    return fmt::format("values must be from {} to {}", field.first, field.last);
  }
  // Looks for the high end from the low one upwards. "fri-sun" starts at 5 and finds "sun" as 7,
  // while "wed-mon" finds no "mon" from 3 on.
  return value_of(field, high, *start) ? "" : "the range runs backwards";
}

std::string find_fault(string_view expression) {
  std::vector<string_view> words = split(expression, " \t");
  std::erase(words, "");
  if (words.size() == 1 && words[0].starts_with('@')) {
    // Unlike the names of months and days, these words must be in lower case.
    return std::ranges::count(kShorthands, words[0]) ? "" : fmt::format("Unknown schedule '{}'", words[0]);
  }
  if (words.size() != std::size(kFields)) {
    return fmt::format("Expected {} fields, found {}", std::size(kFields), words.size());
  }
  for (size_t i = 0; i < words.size(); ++i) {
    for (const string_view item : split(words[i], ",")) {
      const std::string fault = fault_in_item(kFields[i], item);
      if (!fault.empty()) return fmt::format("Invalid {} field '{}': {}", kFields[i].title, words[i], fault);
    }
  }
  return {};
}

}  // namespace

// `expression` has been moved from by the time error_ is set, so the check reads the member, which
// must stay declared first.
CronSchedule::CronSchedule(std::string expression)
    : expression_(std::move(expression)), error_(find_fault(expression_)) {}
