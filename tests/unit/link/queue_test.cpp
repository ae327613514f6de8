/*
 * Runs the whole queue, with its threads, against a fake daemon on a local socket. Requests enter
 * through the generated stub or directly by enqueue(), and the tests check that the daemon gets
 * them complete and in order through outages, freezes, shutdowns and forks. Since the work happens
 * on other threads, most results are awaited with eventually() or logs(). The queue is one
 * instance per process and writes pushed values into Config, so it must be destroyed before Config
 * shuts down.
 */
#include "link/tessary_rpc_queue.h"

#include <set>

#include "link/tessary_config.h"
#include "link/tessary_rpc_stubs.h"
#include "support/fake_daemon.h"

namespace {

using namespace support;
namespace php = orvane::rpc::php::v1;
using orvane::rpc::Status;
using Tessary::Config;
using Tessary::rpc::Queue;
using Tessary::rpc::QueuedElement;

// Each entry of this directory is a thread of the process, so comparing two sets shows which
// threads were started in between.
std::set<std::filesystem::path> threads() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return {begin(tasks), end(tasks)};
}

class QueueTest : public testing::Test {
 protected:
  void SetUp() override { Config::minit(dir_.path()); }

  void TearDown() override {
    Queue::destroy_instance();
    Config::mshutdown();
  }

  // Returns the existing instance if there is one, even one that is not usable.
  Queue& start() { return *Queue::ensure_instance({&context_, endpoint_, "host", "node"}); }

  // Waits for room in the ring, as a page would not.
  void request() {
    const php::AsyncPhpServiceStub stub(Queue::instance());
    const uint64_t token = Queue::instance()->next_token++;
    ASSERT_TRUE(eventually([&] { return stub.RequestStart(token, {}).ok(); }));
    ASSERT_TRUE(eventually([&] { return stub.RequestEnd(token, {}).ok(); }));
  }

  // Waits until enough has arrived, then demands the exact number, so duplicates fail too. Start
  // and end must be neighbours with the same id, and ids must rise from pair to pair.
  static void expect_pairs(const FakeDaemon& daemon, size_t requests) {
    ASSERT_TRUE(eventually([&] { return daemon.count() >= 2 * requests; })) << daemon.count();
    const auto received = daemon.notifications();
    ASSERT_EQ(received.size(), 2 * requests);
    for (size_t i = 0; i < received.size(); i += 2) {
      ASSERT_EQ(received[i].method_id, QueuedElement::kRequestStart);
      ASSERT_EQ(received[i + 1].method_id, QueuedElement::kRequestEnd);
      ASSERT_EQ(received[i].request_id, received[i + 1].request_id);
      ASSERT_GT(received[i].request_id, i > 0 ? received[i - 1].request_id : 1000);
    }
  }

  bool logs(std::string_view start, size_t times = 1) {
    return eventually([&] { return log_.count(start) == times; });
  }

  TempDir dir_;
  Log log_;
  Context context_;
  // The slash binds tighter than the plus, so the path is joined first and the scheme put before
  // it.
  const std::string endpoint_ = "ipc://" + dir_ / "daemon";
};

TEST_F(QueueTest, EveryRequestOfAFloodArrivesAsAPair) {
  const FakeDaemon daemon(endpoint_);
  EXPECT_EQ(start().next_token, 1);
  for (int i = 0; i < 5000; ++i) request();
  expect_pairs(daemon, 5000);
}

TEST_F(QueueTest, ShutdownDeliversWhatIsHeldAndTheQueueCanBeMadeAgain) {
  const FakeDaemon daemon(endpoint_);
  for (size_t run = 1; run <= 6; ++run) {
    start();
    request();
    Queue::destroy_instance();
    // Checked without waiting: the shutdown must have delivered everything by the time it returns.
    EXPECT_EQ(daemon.count(), 2 * run);
    // Every second run also renews the context, so the queue is made again both on a used context
    // and on a fresh one.
    if (run % 2 == 0) {
      context_.terminate();
      context_.create();
    }
  }
  expect_pairs(daemon, 6);
}

TEST_F(QueueTest, RequestsWaitOutAnOutageThatIsReportedOnce) {
  start();
  for (size_t outage = 1; outage <= 2; ++outage) {
    request();
    ASSERT_TRUE(logs("Failed to connect to the Orvane daemon: ", outage));
    // This request is filed after the failure was logged; it must be held like the first and bring
    // no second message.
    request();
    {
      const FakeDaemon daemon(endpoint_);
      expect_pairs(daemon, 2);
      EXPECT_EQ(log_.count("Failed to connect"), outage);
    }
    // The daemon ended with its scope. Waiting for the loss here lets the next round begin with a
    // queue that knows it is cut off.
    ASSERT_TRUE(logs("Lost connection to the Orvane daemon", outage));
  }
}

TEST_F(QueueTest, IdleSenderRepeatsARefusedLogin) {
  FakeDaemon daemon(endpoint_);
  daemon.refuse_logins = true;
  start();
  // No request is filed in this test, so the sender has to try again on its own.
  ASSERT_TRUE(logs("Failed to connect to the Orvane daemon: not now"));
  daemon.refuse_logins = false;
  EXPECT_TRUE(logs("Connected to the Orvane daemon using yent-rpc API 20260313; daemon version '0.0.0'"));
}

TEST_F(QueueTest, RingIsEmptiedWhileTheDaemonIsFrozen) {
  FakeDaemon daemon(endpoint_);
  start();
  // Freezing before the first call for ids would test a failed connection, not a daemon that stops
  // answering.
  ASSERT_TRUE(eventually([&] { return daemon.id_calls > 0; }));
  daemon.set_frozen(true);
  // Were it emptied only between calls, this would take so long that the first requests expire.
  for (int i = 0; i < 4000; ++i) request();
  daemon.set_frozen(false);
  expect_pairs(daemon, 4000);
}

TEST_F(QueueTest, EndlessRequestIsRefusedWhileTheDaemonIsFrozenAndShutdownStillEnds) {
  FakeDaemon daemon(endpoint_);
  daemon.set_frozen(true);
  Queue& queue = start();
  const auto enqueue = [&](uint32_t method) {
    return queue.enqueue({method, 1, Tessary::rpc::Payload(8 << 20, 'x')});
  };
  ASSERT_TRUE(enqueue(QueuedElement::kRequestStart).ok());
  // The start and seven more elements of 8 MiB make 64 MiB, after which the queue refuses. The
  // request has no end, so no deadline ever frees this memory.
  for (int i = 1; i < 8; ++i) ASSERT_TRUE(enqueue(99).ok());
  ASSERT_TRUE(logs("Failed to connect"));
  EXPECT_EQ(enqueue(99).message, "yent-rpc queue full");

  daemon.set_frozen(false);
  EXPECT_TRUE(eventually([&] { return daemon.count() == 8; }));
  daemon.set_frozen(true);
  // Room comes back only when the sender reports its bytes as released, which may be a little
  // after the daemon has counted them.
  EXPECT_TRUE(eventually([&] { return enqueue(99).ok(); }));
  // Must return although the daemon is frozen and an element is still undelivered.
  Queue::destroy_instance();
}

TEST_F(QueueTest, PushedConfigurationReachesTheStore) {
  FakeDaemon daemon(endpoint_);
  for (const uint32_t id : {7, 8}) {
    orvane::rpc::config::v1::Values values;
    values.set_id(id);
    // The daemon is frozen while it publishes. Id 7 is there before the queue exists; for id 8
    // start() returns the running queue, so that one arrives over a live connection.
    daemon.set_frozen(true);
    daemon.server().publish(id, values.SerializeAsString());
    daemon.set_frozen(false);
    start();
    EXPECT_TRUE(eventually([&] { return Config::instance()->id() == id; }));
  }
}

TEST_F(QueueTest, ThreadsBlockSignals) {
  const auto before = threads();
  start();
  ASSERT_TRUE(logs("Failed to connect"));
  size_t started = 0;
  for (const auto& thread : threads()) {
    if (before.contains(thread)) continue;
    ++started;
    const std::string status = read_file(thread / "status");
    // The mask is hexadecimal, with signal n at bit n - 1: SIGALRM is 14 and so bit 13. The 7
    // skips the label, and stoull passes over the tab.
    const uint64_t blocked = std::stoull(status.substr(status.find("SigBlk:") + 7), nullptr, 16);
    for (const int signal : {SIGALRM, SIGPROF, SIGTERM, SIGPIPE}) EXPECT_TRUE(blocked >> (signal - 1) & 1);
  }
  EXPECT_GE(started, 2);
}

TEST_F(QueueTest, UnusableQueueTakesNothing) {
  EXPECT_EQ(php::AsyncPhpServiceStub(Queue::instance()).RequestEnd(1, {}).message,
            "Client is not initialized");
  // The empty last setting makes the instance unusable. It still stays the instance, and start()
  // with good settings does not replace it.
  Queue* queue = Queue::ensure_instance({&context_, endpoint_, "host", ""});
  EXPECT_FALSE(queue->usable);
  EXPECT_EQ(&start(), queue);
  EXPECT_FALSE(php::AsyncPhpServiceStub(queue).RequestStart(1, {}).ok());
}

TEST_F(QueueTest, ForkedChildGetsAQueueOfItsOwn) {
  const FakeDaemon daemon(endpoint_);
  start();
  request();
  expect_pairs(daemon, 1);
  Child child([&] {
    // Threads do not survive a fork, so the parent's queue must not show up in the child.
    EXPECT_EQ(Queue::instance(), nullptr);
    YLogger::destroyInstance();
    start();
    request();
    // The child ends inside this function and has to take down its queue and context itself.
    TearDown();
    context_.terminate();
  });
  EXPECT_EQ(child.wait(), 0);
  request();
  expect_pairs(daemon, 3);
}

}  // namespace
