#include "link/tessary_rpc_losses.h"

#include "support/helpers.h"

namespace {

using namespace support;
using Tessary::rpc::LossCount;
using Tessary::rpc::Refusals;

// At each second of `seconds`: a loss (L), delivery resuming (R), or nothing (.). Gives what is logged each
// second: F for a first line, the number when it is due.
std::string run(LossCount& count, std::string_view seconds) {
  std::string logged;
  for (size_t second = 0; second < seconds.size(); ++second) {
    const YTime::Timestamp now = std::chrono::seconds(second);
    if (seconds[second] == 'L' && count.first(now)) logged += " F";
    if (seconds[second] == 'R') count.resumed();
    if (const uint64_t number = count.due(now)) logged += fmt::format(" {}", number);
  }
  return logged;
}

TEST(LossCountTest, AnOutageIsLoggedByItsFirstLossAndThenByNumber) {
  const std::string tens(10, '.');
  struct Case {
    std::string seconds;
    std::string logged;
  } cases[] = {
      // The number waits for the first line to be 10 s old.
      {"LLLR" + tens, " F 2"},
      {"L" + tens + "LLR.", " F 2"},
      // Delivery that stops and starts at once is one outage.
      {"LRLRLRLR" + tens + tens, " F 3"},
      // Losses that start again soon after a number are told by number alone, and long after in full.
      {"LLR" + tens + "LR" + tens + tens + tens + "LR" + tens, " F 1 1 F"},
      // An outage that goes on gives its number once a minute.
      {"L" + std::string(150, 'L'), " F 60 60"},
  };
  for (const Case& each : cases) {
    LossCount count;
    EXPECT_EQ(run(count, each.seconds), each.logged) << each.seconds;
  }

  LossCount count;
  run(count, "L" + std::string(150, 'L'));
  EXPECT_EQ(count.rest(), 30);
  EXPECT_EQ(count.rest(), 0);
}

TEST(RefusalsTest, EachKindIsCountedByItself) {
  Log log;
  Refusals refusals;
  refusals.lost("Failed to send A", 0s);
  refusals.lost("Failed to send A", 1s);
  refusals.lost("Failed to send B", 1s);
  refusals.lost("Failed to send B", 2s);
  refusals.lost("Failed to send B", 3s);
  EXPECT_EQ(log.count("Failed to send"), 2);
  ASSERT_TRUE(refusals.outage() && refusals.pending());

  refusals.resumed();
  refusals.report(10s);
  EXPECT_EQ(log.count("Failed to send A (1 more times)"), 1);
  EXPECT_EQ(log.count("Failed to send B"), 1);
  EXPECT_TRUE(refusals.pending() && !refusals.outage());
  refusals.report_rest();
  EXPECT_EQ(log.count("Failed to send B (2 more times)"), 1);
  EXPECT_FALSE(refusals.pending());
}

}  // namespace
