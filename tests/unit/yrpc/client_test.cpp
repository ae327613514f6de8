/*
 * Runs the client against a fake daemon, or a bare router socket, over real ZeroMQ connections.
 * The client connects and logs in when a call needs it, so the tests read the daemon's counters to
 * see which requests arrived and how many logins they cost. Freezing the daemon produces timeouts
 * and backlogs without breaking the connection. Clients and daemons are locals of each test, so
 * they are gone before the fixture's context terminates.
 */
#include "yrpc/client.h"

#include "support/fake_daemon.h"
#include "yrpc/framing.h"

namespace {

using namespace orvane::rpc;
using namespace orvane::transport;
using namespace support;
using orvane::wire::v1::Envelope;
using testing::HasSubstr;

orvane::transport::OneWay one_way(std::string_view payload) {
  return {.payload = payload};
}

class ClientTest : public testing::Test {
 protected:
  ClientConfig config(uint32_t timeout_ms = 20000) {
    return {.context = &context_,
            .endpoint = endpoint_,
            .reply_timeout_ms = timeout_ms,
            .connect_phase1 = {[](Client& client) {
              v1::LoginResponse response;
              // The login is itself a call on the client that is connecting, and its status
              // decides whether the waiting call may go out.
              return v1::DaemonServiceStub(client).Login({}, response);
            }},
            .disconnected = {[this](Client&) {
              ++disconnections_;
              return Status();
            }}};
  }

  Status get_id(Client& client) { return config::v1::ConfigServiceStub(client).GetId({}, response_); }

  TempDir dir_;
  Context context_;
  // dir_ is declared earlier and so already exists here. The / binds tighter than the +, which
  // joins the path before the scheme is put in front.
  const std::string endpoint_ = "ipc://" + dir_ / "daemon";
  config::v1::GetIdResponse response_;
  int disconnections_ = 0;
};

TEST_F(ClientTest, NoCallGoesOutBeforeALoginHasSucceeded) {
  FakeDaemon daemon(endpoint_);
  Client client(config());
  daemon.refuse_logins = true;
  // The caller gets the status of the failed login, code and message unchanged.
  const Status refused = get_id(client);
  EXPECT_EQ(refused.code, 42);
  EXPECT_EQ(refused.message, "not now");
  // A ping needs no login, so it succeeds while logins are refused.
  EXPECT_TRUE(client.ping().ok());

  daemon.refuse_logins = false;
  EXPECT_TRUE(get_id(client).ok());
  EXPECT_TRUE(get_id(client).ok());
  // The id is 2 because the refused call never reached the handler. The two logins are the refused
  // one and the one that both later calls share.
  EXPECT_EQ(response_.id(), 2);
  EXPECT_EQ(daemon.logins, 2);
  EXPECT_EQ(client.api_version(), kApiVersion);
}

TEST_F(ClientTest, FailedCallsSayWhy) {
  FakeDaemon daemon(endpoint_);
  // The server belongs to the daemon's thread while it serves, so a handler may be added only
  // while it is frozen.
  daemon.set_frozen(true);
  daemon.server().on_call<config::v1::GetIdRequest, config::v1::GetUuidResponse>(
      "orvane.rpc.config.v1.ConfigService/GetUuid", [](auto&, auto& response) {
        // A lone 0xff byte is not valid UTF-8.
        response.set_uuid("\xff");
        return Status();
      });
  daemon.set_frozen(false);

  Client client(config());
  const auto call = [&](Method method) {
    v1::LoginResponse response;
    return client.call(method.id, v1::PingRequest(), response);
  };
  EXPECT_EQ(call("no.such/Method").code, Status::kNotImplemented);
  // The unknown method was turned away without any login.
  EXPECT_EQ(daemon.logins, 0);
  // This method gets past the client's own check, but the fake daemon has no handler for it.
  EXPECT_EQ(call("orvane.rpc.v1.DaemonService/GetInfo").code, Status::kNotImplemented);
  EXPECT_EQ(call("orvane.rpc.config.v1.ConfigService/GetUuid").message, "Failed to parse response");

  ClientConfig future = config();
  // The client offers only a version above the current one, so the two sides have none in common.
  future.api_versions = {kApiVersion + 1};
  EXPECT_THAT(Client(future).ping().message, HasSubstr("API versions"));
}

TEST_F(ClientTest, UnreachableEndpointFailsWithoutWaitingForTheTimeout) {
  const std::string endpoints[] = {endpoint_,
                                   "tcp://127.0.0.1:1",
                                   "",
                                   "nonsense",
                                   "tcp://no-port",
                                   "inproc://rpc",
                                   "ipc://" + std::string(500, 'x')};
  for (const std::string& endpoint : endpoints) {
    ClientConfig unreachable = config();
    unreachable.endpoint = endpoint;
    const Status status = Client(unreachable).ping();
    EXPECT_EQ(status.code, Status::kNetworkError) << endpoint;
    // The reply timeout is 20 seconds, so the message must name another cause than waiting.
    EXPECT_THAT(status.message, testing::Not(HasSubstr("Timed out")));
  }
}

TEST_F(ClientTest, LateReplyIsNotTakenForTheNextAndNoCallIsRepeated) {
  FakeDaemon daemon(endpoint_);
  Client client(config(500));
  // Connecting first means that the next call fails while waiting for its reply, not while logging
  // in. It is retried because 500 ms may be too short on a busy machine.
  ASSERT_TRUE(eventually([&] { return client.notify(one_way("keeps the connection open"), {}).ok(); }));
  daemon.set_frozen(true);
  EXPECT_EQ(get_id(client).code, Status::kNetworkError);
  daemon.set_frozen(false);

  ASSERT_TRUE(get_id(client).ok());
  // The timed-out request is still served after the thaw and takes id 1. Getting 2 shows that its
  // late reply was dropped, and a count of 2 that nothing was sent twice.
  EXPECT_EQ(response_.id(), 2);
  EXPECT_EQ(daemon.id_calls, 2);
}

TEST_F(ClientTest, CallUntilADeadlineEndsThereAndLeavesLaterCallsToTheTimeout) {
  FakeDaemon daemon(endpoint_);
  Client client(config());
  ASSERT_TRUE(get_id(client).ok());
  daemon.set_frozen(true);
  const YTime::Timestamp started = YTime::monotonicClock();
  constexpr Method kGetId = "orvane.rpc.config.v1.ConfigService/GetId";
  // The deadline of 300 ms takes the place of the configured 20 seconds for this call alone.
  const Status late = client.call_until(kGetId.id, config::v1::GetIdRequest(), response_, started + 300ms);
  const YTime::Duration took = YTime::monotonicClock() - started;
  EXPECT_EQ(late.code, Status::kNetworkError);
  EXPECT_THAT(late.message, HasSubstr("Timed out"));
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 3s);

  // The thaw comes later than 300 ms, so the next call would fail if the earlier limit still
  // applied. The thread is joined before the daemon it uses is destroyed.
  std::jthread thaw([&] {
    std::this_thread::sleep_for(500ms);
    daemon.set_frozen(false);
  });
  EXPECT_TRUE(get_id(client).ok()) << "a call without a deadline waits past the last one";
}

TEST_F(ClientTest, LogsInAgainAfterARestart) {
  // The client is made while no daemon exists, and it outlives all three of them.
  Client client(config());
  for (int run = 1; run <= 3; ++run) {
    {
      FakeDaemon daemon(endpoint_);
      EXPECT_TRUE(get_id(client).ok());
      // Each daemon counts from zero, so one login per run means a new login after every restart.
      EXPECT_EQ(daemon.logins, 1);
    }
    // Calling idle() repeatedly gives the client the chance to notice the lost connection. The
    // count must match the run, so each loss is reported once.
    EXPECT_TRUE(eventually([&] { return client.idle({}) && disconnections_ == run; }));
  }
}

TEST_F(ClientTest, GarbageIsANetworkError) {
  Envelope wrong_kind;
  wrong_kind.set_sequence(1);
  wrong_kind.mutable_pong();
  Envelope missing_pieces;
  // This announces three frames, and none of them follows.
  missing_pieces.mutable_split()->set_frames(3);
  const std::string answers[] = {"\xff\xff\xff", wrong_kind.SerializeAsString(),
                                 missing_pieces.SerializeAsString(), std::string(kMaxFrameSize + 1, 'x')};
  for (const std::string& answer : answers) {
    zeromq::socket router;
    ASSERT_TRUE(router.open(context_, ZMQ_ROUTER) && router.bind("tcp://127.0.0.1:*"));
    ClientConfig to_router = config();
    to_router.endpoint = router.last_endpoint();
    const std::jthread daemon([&] {
      zeromq::msg_t peer;
      EXPECT_TRUE(eventually([&] { return router.receive(peer); }));
      // A router socket receives the peer's identity as the first frame, and sending it back first
      // addresses the answer to that peer.
      EXPECT_TRUE(router.send(std::move(peer), true) && router.send({answer.data(), answer.size()}));
    });
    const Status status = Client(to_router).ping();
    EXPECT_EQ(status.code, Status::kNetworkError);
    EXPECT_THAT(status.message, testing::Not(HasSubstr("Timed out")));
  }
}

TEST_F(ClientTest, LargePayloadTravelsInSeveralFramesBeforeItsAttachments) {
  FakeDaemon daemon(endpoint_);
  Client client(config());
  std::string payload(2 * kMaxFrameSize + 5, 'p');
  // Marks at a stride of 4099 bytes make pieces that are lost or swapped show up in the
  // comparison.
  for (size_t i = 0; i < payload.size(); i += 4099) payload[i] = static_cast<char>(i);
  const auto buffer = std::make_shared<const std::string>(kMaxFrameSize, 'a');
  zeromq::Frames frames;
  frames.emplace_back(buffer, buffer->data(), buffer->size());
  frames.emplace_back("end", 3);

  ASSERT_TRUE(client.notify(one_way(payload), std::move(frames)).ok());
  ASSERT_TRUE(client.flush().ok());
  const auto received = daemon.notifications().at(0);
  // Comparing inside EXPECT_TRUE keeps a payload of this size out of the failure output.
  EXPECT_TRUE(received.payload == payload);
  EXPECT_TRUE(received.attachments == std::vector<std::string>({*buffer, "end"}));
  // The frame shares ownership of the buffer, so the count falls back to 1 once nothing in the
  // transport holds it any more.
  EXPECT_TRUE(eventually([&] { return buffer.use_count() == 1; }));
}

TEST_F(ClientTest, SlowDaemonPushesBackAndLosesNothing) {
  FakeDaemon daemon(endpoint_);
  Client client(config(500));
  ASSERT_TRUE(eventually([&] { return client.ping().ok(); }));
  daemon.set_frozen(true);
  size_t sent = 0;
  Status status;
  while (sent < 100000 && (status = client.notify(one_way(std::to_string(sent)), {})).ok()) ++sent;
  // A full queue ends the loop with kBusy, well before its limit of 100000.
  EXPECT_EQ(status.code, Status::kBusy);
  EXPECT_GT(sent, 10000);

  daemon.set_frozen(false);
  // Delivering the backlog can take longer than the 500 ms one flush may wait, so it is repeated.
  ASSERT_TRUE(eventually([&] { return client.flush().ok(); }));
  const auto received = daemon.notifications();
  // The notification refused with kBusy was not counted in sent, so it must not have been
  // delivered either.
  ASSERT_EQ(received.size(), sent);
  for (size_t i = 0; i < sent; ++i) ASSERT_EQ(received[i].payload, std::to_string(i));
}

TEST_F(ClientTest, ForkedChildMakesItsOwnConnection) {
  FakeDaemon daemon(endpoint_);
  Client client(config());
  ASSERT_TRUE(get_id(client).ok());
  // One child makes a call, and the other only discards the connection it inherited. Neither may
  // disturb the parent's.
  for (const bool calls : {true, false}) {
    Child child([&] {
      EXPECT_TRUE(!calls || get_id(client).ok());
      // The child ends with _exit, which runs no destructors, so it closes explicitly: the client
      // first, because terminating a ZeroMQ context waits for its open sockets.
      client.reset();
      context_.terminate();
    });
    EXPECT_EQ(child.wait(), 0);
  }
  EXPECT_TRUE(get_id(client).ok());
  // The parent took id 1, the calling child 2 and the parent again 3. The two logins are the
  // parent's and that child's, so the parent's connection survived both forks.
  EXPECT_EQ(response_.id(), 3);
  EXPECT_EQ(daemon.logins, 2);
}

}  // namespace
