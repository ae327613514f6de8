#include "monitor/rules/monitor_rule_loader.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "ycommon/ylogger.h"
#include "ycommon/ystring_map.h"
#include "yjson/yjson.h"

namespace Monitor {

namespace {

enum Presence : bool { kOptional, kRequired };

// Fills one rule from its JSON object. Each step logs what is wrong and answers false, which ends the rule.
// An optional key that is absent leaves its target alone.
class RuleLoader {
 public:
  explicit RuleLoader(Rule& rule) : rule_(rule) {}

  bool load_rule(const YJson::Object& object) {
    int parent_id = -1;
    std::string description;
    return integer(object, "rule_id", kRequired, 0, rule_.id) &&
           integer(object, "rule_parent_id", kOptional, -1, parent_id) &&
           integer(object, "app_id", kOptional, -1, rule_.app_id) &&
           text(object, "rule_name", kRequired, rule_.name, "element") &&
           text(object, "rule_description", kOptional, description, "element") && load_pattern(object) &&
           load_conditions(object) && each(object, "actions", &RuleLoader::load_action);
  }

 private:
  bool load_pattern(const YJson::Object& object) {
    std::string pattern;
    return !object.contains("regex_match") ||
           (text(object, "regex_match", kRequired, pattern) && rule_.set_regex_match(pattern));
  }

  bool load_conditions(const YJson::Object& object) {
    if (!each(object, "conditions", &RuleLoader::load_condition)) return false;
    if (object.contains("conditions") && rule_.conditions.empty()) return fail("Empty \"conditions\" array");
    std::stable_sort(rule_.conditions.begin(), rule_.conditions.end(), [](const auto& a, const auto& b) {
      return std::tie(b.severity, a.condition_id) < std::tie(a.severity, b.condition_id);
    });
    return true;
  }

  bool load_condition(const YJson::Object& object) {
    Condition& condition = rule_.conditions.emplace_back();
    return integer(object, "condition_id", kRequired, 0, condition.condition_id) &&
           choice(object, "severity", kRequired, kSeverities, condition.severity) &&
           number(object, "threshold", kOptional, condition.threshold) &&
           integer(object, "mask", kOptional, 0, condition.mask);
  }

  bool load_action(const YJson::Object& object) {
    int action_id = 0;
    EventActionType type{};
    Action action;
    if (!integer(object, "action_id", kRequired, 0, action_id) ||
        !choice(object, "action_type", kRequired, kActionTypes, type) ||
        !integer(object, "action_condition_id", kOptional, INT_MIN, action.condition_id)) {
      return false;
    }
    if (type == EventActionType::CodeTrace) {
      rule_.actions.push_back(action);
      return true;
    }
    EventActionContentType content_type{};
    std::string target;
    return (type != EventActionType::Url ||
            choice(object, "action_content_type", kOptional, kContentTypes, content_type)) &&
           text(object, "action_target", kRequired, target);
  }

  bool each(const YJson::Object& object, std::string_view key,
            bool (RuleLoader::*load)(const YJson::Object&)) {
    const YJson::Value value = object.value(key);
    if (value.is_valid() && !value.is_array()) return fail("Invalid \"{}\" element; expected an array", key);
    const YJson::Array array = value.to_array();
    for (size_t i = 0; i < array.size(); ++i) {
      if (!array.at(i).is_object())
        return fail("Invalid element in the \"{}\" array; expected an object", key);
      if (!(this->*load)(array.at(i).to_object())) return false;
    }
    return true;
  }

  bool number(const YJson::Object& object, std::string_view key, Presence presence, double& target) const {
    const YJson::Value value = object.value(key);
    if (!value.is_valid()) return absent(key, presence);
    if (!value.is_number()) return fail("Invalid \"{}\" value; expected a number", key);
    target = value.to_number();
    return true;
  }

  template <typename T>
  bool integer(const YJson::Object& object, std::string_view key, Presence presence, int64_t least,
               T& target) const {
    if (!object.contains(key)) return absent(key, presence);
    double written = 0;
    if (!number(object, key, presence, written)) return false;
    const int64_t whole = object.value(key).to_int(INT64_MIN);
    if (whole < least || whole > std::numeric_limits<T>::max()) {
      return fail("Invalid \"{}\" value {}", key, written);
    }
    target = static_cast<T>(whole);
    return true;
  }

  bool text(const YJson::Object& object, std::string_view key, Presence presence, std::string& target,
            std::string_view noun = "value") const {
    const YJson::Value value = object.value(key);
    if (!value.is_valid()) return absent(key, presence);
    if (!value.is_string()) return fail("Invalid \"{}\" {}; expected a string", key, noun);
    target = value.to_string();
    return true;
  }

  template <typename E, size_t kCount>
  bool choice(const YJson::Object& object, std::string_view key, Presence presence,
              const Names<E, kCount>& names, E& target) const {
    if (!object.contains(key)) return absent(key, presence);
    std::string written;
    if (!text(object, key, presence, written)) return false;
    const std::optional<E> value = names.parse(written);
    if (!value) return fail("Invalid \"{}\" value {}", key, written);
    target = *value;
    return true;
  }

  bool absent(std::string_view key, Presence presence) const {
    return presence == kOptional || fail("Missing \"{}\" element", key);
  }

  template <typename... Args>
  bool fail(fmt::format_string<Args...> format, Args&&... args) const {
    const std::string error = fmt::format(format, std::forward<Args>(args)...);
    if (rule_.id >= 0) {
      YLOG(Warning, "Invalid rule \"{}\" with ID {}: {}", rule_.name, rule_.id, error);
    } else {
      YLOG(Warning, "Invalid rule: {}", error);
    }
    return false;
  }

  Rule& rule_;
};

std::optional<EventType> read_type(const YJson::Value& element) {
  const YJson::Value value = element.to_object().value("rule_type");
  if (!element.is_object()) {
    YLOG(Warning, "Invalid monitoring rule; expected a JSON object");
  } else if (!value.is_valid()) {
    YLOG(Warning, "Missing monitoring rule \"rule_type\" element");
  } else if (!value.is_string()) {
    YLOG(Warning, "Invalid monitoring rule \"rule_type\" element; expected a string");
  } else if (const std::optional<EventType> type = kEventTypes.parse(value.to_string())) {
    return type;
  } else {
    YLOG(Warning, "Invalid monitoring rule type \"{}\"", value.to_string());
  }
  return std::nullopt;
}

std::optional<Rule> create_rule(const YJson::Value& element) {
  const std::optional<EventType> type = read_type(element);
  if (!type || *type > EventType::Custom) return std::nullopt;
  Rule rule;
  rule.type = *type;
  if (!RuleLoader(rule).load_rule(element.to_object())) return std::nullopt;
  return rule;
}

}  // namespace

std::optional<RulesById> load_rules_from_json(std::string_view text) {
  const auto document = YJson::Document::fromJson(text);
  if (!document.is_array()) {
    YLOG(Error, "Invalid monitoring rules JSON document{}",
         document.is_valid() ? "; expected a JSON array" : "");
    return std::nullopt;
  }

  RulesById rules;
  YUtils::StringMap<int> ids_by_name;
  document.array().for_each([&](const YJson::Value& element) {
    std::optional<Rule> rule = create_rule(element);
    if (!rule) return;
    if (const auto named = ids_by_name.find(rule->name); named != ids_by_name.end()) {
      YLOG(Warning,
           "Duplicate rule \"{}\" with ID {} ignored; \"{}\" is already used for the rule with ID {}",
           rule->name, rule->id, named->first, named->second);
    } else if (const auto numbered = rules.find(rule->id); numbered != rules.end()) {
      YLOG(Warning, "Duplicate rule \"{}\" with ID {} ignored; ID {} is already used for the rule \"{}\"",
           rule->name, rule->id, numbered->first, numbered->second.name);
    } else {
      YLOG(Debug, "Loaded monitoring rule \"{}\" with ID {}", rule->name, rule->id);
      ids_by_name.emplace(rule->name, rule->id);
      rules.emplace(rule->id, std::move(*rule));
    }
  });
  return rules;
}

}  // namespace Monitor
