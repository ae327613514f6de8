#include "monitor/rules/monitor_rule_book.h"

#include "ycommon/ylogger.h"

namespace Monitor {

namespace {

Rules matching(const Rules& rules, std::string_view ident) {
  Rules result;
  for (const Rule* rule : rules) {
    if (rule->function_match(ident)) result.push_back(rule);
  }
  return result;
}

}  // namespace

bool RuleBook::load_rules(const YVariant& document, int app_id) {
  if (document.type() != YVariant::Type::Json) {
    // Missing before the first configuration of a fresh process, and whenever there are no rules.
    if (document.type() == YVariant::Type::Empty) {
      YLOG(Debug, "The monitor.rules conf value is missing or invalid");
    } else {
      YLOG(Warning, "The monitor.rules conf value is missing or invalid");
    }
    return false;
  }
  std::optional<RulesById> loaded = load_rules_from_json(document.get<std::string>());
  if (!loaded) return false;

  rules_ = std::move(*loaded);
  active_ = {};
  code_trace_actions_ = false;
  watch_infos_.clear();
  by_verdict_.resize(1);
  for (const auto& [id, rule] : rules_) {
    if (rule.app_id >= 0 && rule.app_id != app_id) continue;
    active_[static_cast<size_t>(rule.type)].push_back(&rule);
    code_trace_actions_ |= !rule.actions.empty();
  }
  return true;
}

const WatchInfo* RuleBook::match(std::string_view ident, uint8_t& verdict) {
  WatchInfo found{matching(active(EventType::SlowFunctionExec), ident),
                  matching(active(EventType::FunctionError), ident)};
  if (found.mask() == 0) {
    verdict = 1;
    return nullptr;
  }
  const auto [entry, is_new] = watch_infos_.try_emplace(std::move(found));
  if (is_new && by_verdict_.size() < UINT8_MAX) {
    by_verdict_.push_back(&entry->first);
    entry->second = static_cast<uint8_t>(by_verdict_.size());
  }
  verdict = entry->second;
  return &entry->first;
}

}  // namespace Monitor
