// The rules in force in this process, by kind and by the function they watch. All the work is done when the
// rules change or a function is first seen, none for each request. Request thread only.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "monitor/rules/monitor_rule_loader.h"
#include "ycommon/yvariant.h"

namespace Monitor {

// In ascending id.
using Rules = std::vector<const Rule*>;

// The rules that match one function.
struct WatchInfo {
  // As the log shows it.
  unsigned mask() const { return (slow.empty() ? 0 : 1) | (error.empty() ? 0 : 2); }

  auto operator<=>(const WatchInfo&) const = default;

  Rules slow;
  Rules error;
};

class RuleBook {
 public:
  RuleBook() = default;
  RuleBook(const RuleBook&) = delete;
  RuleBook& operator=(const RuleBook&) = delete;

  // Puts the rules of `document` that apply to the application in force, which makes every earlier verdict
  // and WatchInfo invalid. If it fails, the old ones stay.
  bool load_rules(const YVariant& document, int app_id);

  const Rules& active(EventType type) const { return active_[static_cast<size_t>(type)]; }

  // Whether some rule in force can ask for a code trace.
  bool code_trace_actions() const { return code_trace_actions_; }

  // Null when no rule matches. `verdict` belongs to this function and starts at 0: with it, later calls run
  // no pattern.
  const WatchInfo* watch(std::string_view ident, uint8_t& verdict) {
    return verdict != 0 ? by_verdict_[verdict - 1] : match(ident, verdict);
  }

 private:
  const WatchInfo* match(std::string_view ident, uint8_t& verdict);

  RulesById rules_;
  std::array<Rules, kEventTypes.texts.size()> active_;
  bool code_trace_actions_ = false;

  // Functions that match the same rules share an entry, so there are few. Each has its verdict, or 0 when
  // those have run out.
  std::map<WatchInfo, uint8_t> watch_infos_;
  // The first verdict stands for no rule.
  std::vector<const WatchInfo*> by_verdict_{nullptr};
};

}  // namespace Monitor
