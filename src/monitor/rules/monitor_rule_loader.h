// Reads the rule document, which docs/rules.md describes. Keeps no state.
#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "monitor/rules/monitor_rule.h"

namespace Monitor {

using RulesById = std::map<int, Rule>;

// Takes any text. A bad rule is logged and left out; nothing comes back unless the text is a JSON array.
std::optional<RulesById> load_rules_from_json(std::string_view text);

}  // namespace Monitor
