// The input is a message from the daemon, with "\xff\xff" between its frames.

#include "fuzz.h"
#include "link/tessary_config.h"
#include "link/tessary_rpc_update_handler.h"
#include "yrpc/framing.h"
#include "yrpc/stubs.h"

namespace {

namespace transport = orvane::transport;

struct Wire {
  Wire() {
    FUZZ_CHECK(context.create() && daemon.open(context, ZMQ_PAIR) && client.open(context, ZMQ_PAIR));
    FUZZ_CHECK(daemon.bind("inproc://fuzz") && client.connect("inproc://fuzz"));
  }

  void send(std::string_view frames) {
    constexpr std::string_view kSeparator = "\xff\xff";
    for (size_t end = 0;; frames.remove_prefix(end + kSeparator.size())) {
      end = frames.find(kSeparator);
      const std::string_view frame = frames.substr(0, end);
      FUZZ_CHECK(daemon.send({frame.data(), frame.size()}, end != std::string_view::npos));
      if (end == std::string_view::npos) return;
    }
  }

  zeromq::ctx context;
  zeromq::socket daemon;
  zeromq::socket client;
};

template <typename... Replies>
void parse_as(const std::string& payload) {
  (Replies().ParseFromString(payload), ...);
}

}  // namespace

void fuzz(std::string_view input) {
  static Wire wire;
  wire.send(input);

  orvane::wire::v1::Envelope envelope;
  zeromq::Frames attachments;
  transport::Received received{};
  do {
    received = transport::receive_envelope(wire.client, envelope, attachments);
  } while (received == transport::Received::Nothing);
  if (received == transport::Received::Garbage) return;

  namespace rpc = orvane::rpc;
  parse_as<rpc::v1::LoginResponse, rpc::config::v1::GetIdResponse, rpc::config::v1::GetUuidResponse,
           rpc::php::v1::GetRequestIdResponse>(envelope.rpc_response().payload());

  if (!envelope.has_update_batch()) return;
  Tessary::Config::minit("/nonexistent");
  Tessary::rpc::UpdateHandler().handle_update(envelope.update_batch());
  Tessary::Config::mshutdown();
}
