// The input is a rule document. Every rule that loads can be evaluated.

#include "fuzz.h"
#include "monitor/rules/monitor_rule_book.h"

void fuzz(std::string_view input) {
  using namespace Monitor;
  RuleBook book;
  if (!book.load_rules(YVariant::createJson(input), -1)) return;

  uint8_t verdict = 0;
  const WatchInfo* watch = book.watch("Shop::search", verdict);
  // A second lookup of the same name must give the same pointer, null or not.
  FUZZ_CHECK(book.watch("Shop::search", verdict) == watch);

  for (auto type = EventType{}; type <= EventType::Custom; type = EventType(static_cast<int>(type) + 1)) {
    for (const Rule* rule : book.active(type)) {
      FUZZ_CHECK(rule->id >= 0 && rule->app_id == -1);
      // Whatever its type, a rule that is given its own name as the event fires exactly when it
      // has conditions.
      FUZZ_CHECK(rule->eval_custom_event(rule->name).fired == !rule->conditions.empty());
      rule->eval_slow_request(std::chrono::seconds(1));
      // Extreme values whose results are ignored: these calls only have to return.
      rule->eval_memory_usage(UINT64_MAX);
      rule->eval_error(INT32_MAX);
    }
  }
}
