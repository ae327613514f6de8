/*
 * Tests the monitoring rules from their JSON text to the decision whether an event fires. The
 * loader is checked to drop each bad rule with a single message and keep its neighbours, the rule
 * book to stay as it was when a document is unusable, and single rules to pick the right
 * condition. Small helpers build a valid rule and append the keys under test, which override the
 * defaults.
 */
#include <fmt/ranges.h>

#include "monitor/rules/monitor_rule_book.h"
#include "support/helpers.h"

namespace {

using namespace Monitor;
using namespace std::chrono_literals;

constexpr std::string_view kGood = R"({"rule_type": "Custom", "rule_id": 99, "rule_name": "good"})";

// Later keys replace these.
std::string rule_with(std::string_view keys) {
  // The doubled braces are literal ones for fmt. The id 5 is what load() looks up.
  return fmt::format(R"({{"rule_type": "function-error", "rule_id": 5, "rule_name": "r", {}}})", keys);
}

std::string condition_with(std::string_view keys) {
  return rule_with(fmt::format(R"("conditions": [{{"condition_id": 1, "severity": "notice", {}}}])", keys));
}

std::string action_with(std::string_view keys) {
  return rule_with(fmt::format(R"("actions": [{{"action_id": 1, "action_type": "url", {}}}])", keys));
}

// Throws if the rule was refused, so a mistake in the text fails the test at once. The keys given
// must not change the id.
Rule load(std::string_view rule) {
  return load_rules_from_json(fmt::format("[{}]", rule)).value().at(5);
}

YVariant document(const std::vector<std::string>& rules) {
  return YVariant::createJson(fmt::format("[{}]", fmt::join(rules, ",")));
}

TEST(RuleDocument, BadRuleIsLoggedAndTheOthersLoad) {
  // The name appears in a message only once it has been read. Faults in the parent id, the
  // application id or the name itself are therefore told with an empty name.
  const std::string named = R"(Invalid rule "r" with ID 5: )";
  const std::string unnamed = R"(Invalid rule "" with ID 5: )";
  // Each text is the one bad rule between two good ones. The first nests 100000 arrays, which must
  // not exhaust the stack. The id 4294967301 is 2^32 + 5 and would pass as 5 if cut to 32 bits.
  // The last two clash with the good rule, one by name and id, the other by id alone.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(100000, '[') + std::string(100000, ']'),
       "Invalid monitoring rule; expected a JSON object"},
      {"{}", R"(Missing monitoring rule "rule_type" element)"},
      {rule_with(R"("rule_type": 1)"), R"(Invalid monitoring rule "rule_type" element; expected a string)"},
      {rule_with(R"("rule_type": "custom ")"), R"(Invalid monitoring rule type "custom ")"},
      {R"({"rule_type": "custom"})", R"(Invalid rule: Missing "rule_id" element)"},
      {rule_with(R"("rule_id": "5")"), R"(Invalid rule: Invalid "rule_id" value; expected a number)"},
      {rule_with(R"("rule_id": -1)"), R"(Invalid rule: Invalid "rule_id" value -1)"},
      {rule_with(R"("rule_id": 4294967301)"), R"(Invalid rule: Invalid "rule_id" value 4294967301)"},
      {rule_with(R"("rule_parent_id": -2)"), unnamed + R"(Invalid "rule_parent_id" value -2)"},
      {rule_with(R"("app_id": 1.5)"), unnamed + R"(Invalid "app_id" value 1.5)"},
      {rule_with(R"("app_id": 1e300)"), unnamed + R"(Invalid "app_id" value 1e+300)"},
      {rule_with(R"("rule_name": null)"), unnamed + R"(Invalid "rule_name" element; expected a string)"},
      {rule_with(R"("rule_description": 1)"), named + R"(Invalid "rule_description" element; expected a)"},
      {rule_with(R"("regex_match": 1)"), named + R"(Invalid "regex_match" value; expected a string)"},
      {rule_with(R"("regex_match": "")"), R"(Empty "regex_match" value for the rule "r" with ID 5)"},
      {rule_with(R"("regex_match": "(")"), "Invalid regular expression for the rule r with ID 5: missing )"},
      {rule_with(R"("regex_match": "(", "rule_type": "function-slow-exec")"),
       R"(Invalid regular expression for the rule "r" with ID 5: missing ))"},
      {rule_with(R"("conditions": {})"), named + R"(Invalid "conditions" element; expected an array)"},
      {rule_with(R"("conditions": [])"), named + R"(Empty "conditions" array)"},
      {rule_with(R"("conditions": [{}])"), named + R"(Missing "condition_id" element)"},
      {condition_with(R"("severity": "grave")"), named + R"(Invalid "severity" value grave)"},
      {condition_with(R"("threshold": "100")"), named + R"(Invalid "threshold" value; expected a number)"},
      {condition_with(R"("mask": -1)"), named + R"(Invalid "mask" value -1)"},
      {rule_with(R"("actions": [1])"),
       named + R"(Invalid element in the "actions" array; expected an object)"},
      {action_with(R"("action_type": "sms")"), named + R"(Invalid "action_type" value sms)"},
      {action_with(R"("action_condition_id": 0.5)"), named + R"(Invalid "action_condition_id" value 0.5)"},
      {action_with(R"("action_content_type": "xml")"), named + R"(Invalid "action_content_type" value xml)"},
      {action_with(R"("action_content_type": "JSON")"), named + R"(Missing "action_target" element)"},
      {rule_with(R"("rule_name": "good", "rule_id": 99)"),
       R"(Duplicate rule "good" with ID 99 ignored; "good" is already used for the rule with ID 99)"},
      {rule_with(R"("rule_id": 99)"),
       R"(Duplicate rule "r" with ID 99 ignored; ID 99 is already used for the rule "good")"},
  };
  for (const auto& [bad, message] : cases) {
    SCOPED_TRACE(message);
    const support::Log log;
    const auto rules =
        load_rules_from_json(fmt::format(R"([{}, {}, {}])", kGood, bad, rule_with(R"("rule_id": 7)")));
    // The rules before and after the bad one both load; the keys come in ascending order.
    EXPECT_THAT(rules.value(), testing::ElementsAre(testing::Key(7), testing::Key(99)));
    EXPECT_EQ(log.count(message), 1);
    // One fault gives one message in all, with no second line from a later step.
    EXPECT_EQ(log.count(""), 1);
  }
}

TEST(RuleDocument, KeysThatDoNotApplyAreNotRead) {
  const support::Log log;
  // A broken pattern does no harm in a rule type that has no use for one.
  EXPECT_FALSE(load(rule_with(R"("rule_type": "php-error", "regex_match": "(")")).regex);
  // A code trace has no target, so the wrong type of that key goes unnoticed. An email without a
  // target is left out silently, before its content type is looked at, and the rule itself still
  // loads.
  EXPECT_EQ(load(action_with(R"("action_type": "codetrace", "action_target": 5)")).actions.size(), 1);
  EXPECT_EQ(load(action_with(R"("action_type": "email", "action_target": "", "action_content_type": 7)"))
                .actions.size(),
            0);
  // This type is skipped before the missing id can count as a fault.
  EXPECT_TRUE(load_rules_from_json(R"([{"rule_type": "jq-exec-delay"}])").value().empty());
  EXPECT_EQ(log.count(""), 0);
}

TEST(RuleBook, BadDocumentLeavesTheRulesInForce) {
  RuleBook book;
  // The rule has no application id, so it is in force for application -1.
  ASSERT_TRUE(book.load_rules(document({std::string(kGood)}), -1));
  using Level = YLogger::Level;
  // A missing list is what a process has before its first configuration: no fault to warn of.
  const struct {
    YVariant document;
    std::string_view message;
    Level level;
  } cases[] = {
      {YVariant(), "The monitor.rules conf value is missing or invalid", Level::Debug},
      {YVariant("[]"), "The monitor.rules conf value is missing or invalid", Level::Warning},
      {YVariant::createJson(std::string(100000, '[')), "Invalid monitoring rules JSON document",
       Level::Error},
      {YVariant::createJson("{}"), "Invalid monitoring rules JSON document; expected a JSON array",
       Level::Error},
  };
  for (const auto& [bad, message, level] : cases) {
    const support::Log log(Level::Debug);
    EXPECT_FALSE(book.load_rules(bad, -1));
    EXPECT_EQ(log.count(message, level), 1) << message;
    // The good rule loaded at the top must outlast every bad document.
    EXPECT_EQ(book.active(EventType::Custom).size(), 1);
  }
  // An empty array is a valid document, unlike the cases above, and clears the rules.
  EXPECT_TRUE(book.load_rules(document({}), -1));
  EXPECT_TRUE(book.active(EventType::Custom).empty());
}

TEST(RuleBook, RulesOfOtherApplicationsAreNotInForce) {
  const YVariant rules =
      document({rule_with(R"("app_id": 7, "actions": [{"action_id": 1, "action_type": "codetrace"}])")});
  RuleBook book;
  // Application 7 comes first, so the later loads must also take away the rule and the code trace
  // flag that it left.
  for (const int app_id : {7, -1, 8}) {
    book.load_rules(rules, app_id);
    EXPECT_EQ(book.active(EventType::FunctionError).size(), app_id == 7);
    EXPECT_EQ(book.code_trace_actions(), app_id == 7);
  }
}

// Verdicts are remembered by the caller in one byte per function. With 300 functions that byte
// cannot number them all, so the later ones must still get the right rules without a verdict of
// their own.
TEST(RuleBook, EachFunctionKeepsItsOwnRulesAlsoWhenTheVerdictsRunOut) {
  constexpr int kCount = 300;
  std::vector<std::string> rules = {
      std::string(R"({"rule_type": "function-error", "rule_id": 999, "rule_name": ""})")};
  for (int i = 0; i < kCount; ++i) {
    rules.push_back(
        rule_with(fmt::format(R"("rule_id": {0}, "rule_name": "{0}", "regex_match": "f{0}")", i)));
  }
  RuleBook book;
  book.load_rules(document(rules), -1);
  std::vector<uint8_t> verdicts(kCount + 1);
  // The first pass works the verdicts out, and the second starts from the values kept from it. The
  // answers must be the same.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kCount; ++i) {
      const WatchInfo* watch = book.watch(fmt::format("f{}", i), verdicts[i]);
      ASSERT_TRUE(watch);
      // Patterns match the whole name: f12 must not pick up the rule for f1, nor my_f1 below. Rule
      // 999 has neither name nor pattern and applies to no function.
      EXPECT_THAT(watch->error, testing::ElementsAre(testing::Field(&Rule::id, i)));
    }
    EXPECT_FALSE(book.watch("my_f1", verdicts[kCount]));
  }
}

// Only the warning has a trace, which shows the condition that was met.
TEST(Rule, MostSevereConditionMetDecides) {
  // Conditions 1 and 2 are equally severe and have the same threshold, but only the first has the
  // trace. If the second decided, the result would have no trace and show as critical, so this
  // also checks that the earlier one wins a tie.
  const Rule rule = load(rule_with(R"("conditions": [
      {"condition_id": 1, "severity": "warning", "threshold": 100, "mask": 3},
      {"condition_id": 7, "severity": "CRITICAL", "threshold": 500, "mask": 1},
      {"condition_id": 2, "severity": "warning", "threshold": 100, "mask": 2}],
      "actions": [{"action_id": 1, "action_type": "codetrace", "action_condition_id": 1}])"));
  const auto met = [](Decision d) -> std::string {
    return !d.fired ? "none" : d.code_trace ? "warning" : "critical";
  };

  // A duration fires as soon as it equals the threshold in milliseconds, hence the steps of one
  // nanosecond below it.
  const std::pair<YTime::Duration, std::string> times[] = {
      {100ms - 1ns, "none"}, {100ms, "warning"}, {500ms - 1ns, "warning"}, {500ms, "critical"}};
  for (const auto& [time, expected] : times) {
    EXPECT_EQ(met(rule.eval_slow_function({}, time)), expected);
    EXPECT_EQ(met(rule.eval_slow_request(time)), expected);
  }
  // Memory thresholds are in KiB and must be exceeded: 100 times 1024 is 102400, which does not
  // fire, while one byte more does.
  EXPECT_EQ(met(rule.eval_memory_usage(102400)), "none");
  EXPECT_EQ(met(rule.eval_memory_usage(102401)), "warning");
  // The error type is tested against the mask bits. 8 is in none, 2 is in masks 3 and 2, and 1 is
  // in masks 3 and 1, where the critical condition wins.
  EXPECT_EQ(met(rule.eval_error(8)), "none");
  EXPECT_EQ(met(rule.eval_error(2)), "warning");
  EXPECT_EQ(met(rule.eval_error(1)), "critical");
  // Function errors and custom events bring no number to compare, so every condition counts as met
  // and the most severe decides. A custom event must also match the rule name, including its case.
  EXPECT_EQ(met(rule.eval_function_error({})), "critical");
  EXPECT_EQ(met(rule.eval_custom_event("r")), "critical");
  EXPECT_EQ(met(rule.eval_custom_event("R")), "none");

  const Rule bare = load(rule_with(R"("actions": [])"));
  // A rule without conditions never fires.
  EXPECT_FALSE(bare.eval_function_error({}).fired || bare.eval_custom_event("r").fired);
}

TEST(Rule, MemoryThresholdsOutOfRange) {
  // Neither threshold fits a 64-bit byte count, and converting such a number directly is undefined
  // in C++. Below zero everything fires; above the range nothing does, not even the largest usage.
  EXPECT_TRUE(load(condition_with(R"("threshold": -5)")).eval_memory_usage(1).fired);
  EXPECT_FALSE(load(condition_with(R"("threshold": 1e300)")).eval_memory_usage(UINT64_MAX).fired);
}

}  // namespace
