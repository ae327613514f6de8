#include "yrpc/framing.h"

#include <gtest/gtest.h>

#include <string>

#include "support/helpers.h"

namespace {

using orvane::transport::OneWay;
using orvane::wire::v1::Envelope;

// A one-way message must be the bytes that protobuf itself makes of its envelope.
TEST(FramingTest, OneWayMessageIsTheEnvelopeThatProtobufWouldWrite) {
  zeromq::ctx context;
  ASSERT_TRUE(context.create());
  {
    zeromq::socket out;
    zeromq::socket in;
    ASSERT_TRUE(in.open(context, ZMQ_PAIR) && in.bind("inproc://framing"));
    ASSERT_TRUE(out.open(context, ZMQ_PAIR) && out.connect("inproc://framing"));

    const std::string large(300000, '\xff');
    const struct {
      uint32_t method_id;
      uint64_t request_id;
      std::string_view payload;
    } cases[] = {{0, 0, ""}, {1, 1, "x"}, {UINT32_MAX, UINT64_MAX, "\0\x80"}, {0x12345, 1ULL << 40, large}};
    for (const auto& each : cases) {
      Envelope envelope;
      auto& request = *envelope.mutable_rpc_request();
      request.set_method_id(each.method_id);
      request.set_request_id(each.request_id);
      request.set_one_way(1);
      request.set_payload(std::string(each.payload));

      ASSERT_TRUE(send_one_way(out, OneWay{each.method_id, each.request_id, each.payload}));
      zeromq::msg_t frame;
      ASSERT_TRUE(support::eventually([&] { return in.receive(frame); }));
      EXPECT_FALSE(frame.more());
      EXPECT_TRUE(frame.view() == envelope.SerializeAsString()) << each.method_id;
    }
  }
  context.terminate();
}

}  // namespace
