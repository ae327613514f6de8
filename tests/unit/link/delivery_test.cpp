/*
 * Drives the delivery of queued request messages with a hand-moved clock and a fixture that plays
 * the daemon. file() hands messages over at the current time; pass() moves the clock, expires,
 * sends and reports, and returns what was sent as payload and request id. A test can ration the
 * ids or let a payload fail once, and at its end nothing may be left waiting or counted as held.
 */
#include "link/tessary_rpc_delivery.h"

#include <map>

#include "support/helpers.h"

namespace {

using namespace support;
using orvane::rpc::Status;
using Tessary::rpc::Delivery;
using Tessary::rpc::Payload;
using Tessary::rpc::QueuedElement;

// Messages are written as a letter (Start, Notify, End) and a token: "S1 N1 E1". Request ids begin at 101.
class DeliveryTest : public testing::Test, Delivery::Daemon {
 protected:
  // The whole word becomes the payload, so notify() can show which message arrived and look up its
  // failure.
  void file(const std::string& messages) {
    std::istringstream words(messages);
    for (std::string word; words >> word;) {
      const uint32_t method = word[0] == 'S'   ? QueuedElement::kRequestStart
                              : word[0] == 'E' ? QueuedElement::kRequestEnd
                                               : 99;
      delivery_.w_handle_element({method, std::stoull(word.substr(1)), Payload(word)}, now_);
    }
  }

  // What reaches the daemon in one pass.
  std::string pass(YTime::Duration later = {}) {
    // The clock moves before the expiry, and the expiry runs before the sending, so a message
    // whose deadline falls in this pass is dropped and not sent.
    delivery_.w_expire_shutdown_elements(now_ += later);
    delivery_.w_process_ready_items();
    delivery_.w_report_losses(now_);
    return std::exchange(sent_, {});
  }

  void TearDown() override {
    EXPECT_FALSE(delivery_.has_work());
    EXPECT_EQ(delivery_.held_bytes(), 0);
  }

  Log log_;
  size_t ids_left_ = SIZE_MAX;
  // Each fails once.
  std::map<std::string, uint32_t> failures_;

 private:
  // May give fewer ids than asked for, even none, which is how a test holds requests back.
  void get_request_ids(size_t count, std::vector<uint64_t>& ids) override {
    for (; count > 0 && ids_left_ > 0; --count, --ids_left_) ids.push_back(next_id_++);
  }

  Status notify(QueuedElement& element, uint64_t request_id) override {
    const std::string payload(element.payload.begin(), element.payload.end());
    // Extracting the entry removes it, so a second try with the same payload succeeds.
    if (const auto failure = failures_.extract(payload)) return {failure.mapped(), "down"};
    sent_ += fmt::format("{}{}:{}", sent_.empty() ? "" : " ", payload, request_id);
    return {};
  }

  Delivery delivery_{*this};
  YTime::Timestamp now_{};
  uint64_t next_id_ = 101;
  std::string sent_;
};

TEST_F(DeliveryTest, EachRequestGoesInOrderUnderOneId) {
  file("S1 N1 E1 S2");
  EXPECT_EQ(pass(), "S1:101 N1:101 E1:101 S2:102");
  file("N2");
  EXPECT_EQ(pass(1h), "N2:102");
  // N2 comes after the end of its request and is not sent, even though both are filed before the
  // same pass.
  file("E2 N2 S3 E3");
  EXPECT_EQ(pass(), "E2:102 S3:103 E3:103");

  file("N2 E7");
  EXPECT_EQ(pass(1h), "");
  EXPECT_EQ(log_.count("Received non-RINIT call 99 with no existing local request token 2; dropping"), 1);
  EXPECT_EQ(log_.count("RSHUTDOWN deadline"), 0);
}

TEST_F(DeliveryTest, FinishedRequestsWaitFiveSecondsForTheDaemon) {
  ids_left_ = 0;
  file("S1 E1");
  // Request 1 ended at 0 s and is dropped at 5 s. Request 2 ended at 2 s, so it still has time at
  // 6 s, and request 3 has no end and no deadline.
  pass(2s);
  file("S2 E2 S3");
  pass(3s);
  EXPECT_EQ(log_.count("RSHUTDOWN deadline reached; dropping PHP request with token 1"), 1);

  ids_left_ = 1;
  // One id for two waiting requests sends neither, but it is kept: the next pass uses it as 101.
  EXPECT_EQ(pass(1s), "");
  ids_left_ = 1;
  EXPECT_EQ(pass(), "S2:101 E2:101 S3:102");
}

TEST_F(DeliveryTest, NextStartGivesADeadlineToARequestWhoseEndWasLost) {
  file("S1");
  pass();
  // The start of request 2 at 0 s sets a deadline of 5 s for request 1. The N1 filed at 4 s does
  // not extend it and is dropped.
  file("S2 N1");
  EXPECT_EQ(pass(4s), "N1:101 S2:102");
  file("N1 N2");
  EXPECT_EQ(pass(1s), "N2:102");
  EXPECT_EQ(log_.count("RSHUTDOWN deadline reached; dropping PHP request with token 1"), 1);
}

TEST_F(DeliveryTest, DropsAreLoggedOnceAndThenByNumberOnceDeliveryResumes) {
  ids_left_ = 0;
  // N1 to N3 have no start and requests 4 to 6 expire, so each kind logs its first loss and counts
  // two more. N8 below raises the first kind to three.
  file("N1 N2 N3 S4 E4 S5 E5 S6 E6");
  pass(6s);
  EXPECT_EQ(log_.count("Received non-RINIT call 99 with no existing local request token 1; dropping"), 1);
  EXPECT_EQ(log_.count("RSHUTDOWN deadline reached; dropping PHP request with token 4"), 1);
  EXPECT_EQ(log_.count("Received"), 1);
  EXPECT_EQ(log_.count("RSHUTDOWN deadline"), 1);

  ids_left_ = SIZE_MAX;
  file("S7 E7 N8");
  EXPECT_EQ(pass(), "S7:101 E7:101");
  EXPECT_EQ(pass(10s), "");
  EXPECT_EQ(log_.count("Received 3 more non-RINIT calls with no existing local request token; dropped them"),
            1);
  EXPECT_EQ(log_.count("RSHUTDOWN deadline reached; dropped 2 more PHP requests"), 1);
  EXPECT_EQ(log_.count("R"), 4);
}

TEST_F(DeliveryTest, RepeatedStartDropsWhatWasPendingAndItsDeadline) {
  // The second S1 throws away the first three messages. Had the deadline of E1 stayed, the hour
  // would have dropped the new start as well.
  file("S1 N1 E1 S1");
  EXPECT_EQ(pass(1h), "S1:101");
  EXPECT_EQ(log_.count("Received RINIT with an existing local request token 1"), 1);
}

TEST_F(DeliveryTest, FailedStartDropsWhatIsFiledLater) {
  failures_ = {{"S1", Status::kNetworkError}};
  file("S1 N1");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(
      log_.count("Failed to notify the daemon: down (method: RINIT, PHP request token: 1, request ID: 101)"),
      1);
  file("N1");
  // The failure ended the first pass, so the N1 filed with the start goes out now under the id
  // already given. The second N1 and E1 came after the failure and are dropped.
  EXPECT_EQ(pass(), "N1:101");
  file("E1 S2 E2");
  EXPECT_EQ(pass(), "S2:102 E2:102");
}

TEST_F(DeliveryTest, FailedSendLosesOneMessageButABusyDaemonLosesNone) {
  failures_ = {{"N1", Status::kNetworkError}, {"S2", Status::kBusy}};
  file("S1 N1 E1 S2 E2");
  // An error ends the pass. N1 is lost to its network error, while S2 stays in place when the
  // daemon is busy and goes out on the third pass.
  EXPECT_EQ(pass(), "S1:101");
  EXPECT_EQ(pass(), "E1:101");
  EXPECT_EQ(pass(), "S2:102 E2:102");
}

}  // namespace
