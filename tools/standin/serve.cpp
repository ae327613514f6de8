/*
 * Runs the server on one thread until a signal sets a flag. serve() builds the parts, ties them
 * together in a notification handler and calls run(), which serves a tick at a time and publishes
 * the configuration again when it has changed. A notification goes through the decoder to the
 * printer, then to Traces, and a trace that it completes is printed after it.
 */
#include "standin/serve.h"

#include <fmt/format.h>

#include <csignal>

#include "standin/configuration.h"
#include "standin/job_queue_service.h"
#include "standin/link_services.h"
#include "standin/notification.h"
#include "standin/printer.h"
#include "standin/token.h"
#include "ycommon/yexception.h"
#include "ycommon/yscope.h"

namespace standin {
namespace {

using orvane::transport::Server;

constexpr std::chrono::milliseconds kLastMessages{500};

volatile std::sig_atomic_t stop_requested = 0;

void run(Server& server, Configuration& configuration) {
  const auto publish = [&] {
    server.publish(configuration.values().id(), configuration.values().SerializeAsString());
  };
  publish();
  fmt::print(stderr, "listening on {}\n", server.endpoint());
  while (!stop_requested) {
    server.serve(YTime::monotonicClock() + Configuration::kTick);
    if (configuration.refresh()) publish();
  }
  // What has already arrived is still printed.
  const YTime::Timestamp deadline = YTime::monotonicClock() + kLastMessages;
  // No new round starts after 500 ms, so a client that keeps sending cannot hold up the exit.
  while (server.serve({}) && YTime::monotonicClock() < deadline) {
  }
}

}  // namespace

int serve(const Options& options) {
  // Set before anything else, so a signal during the setup is remembered and ends the serving loop
  // before its first round.
  for (const int signal : {SIGTERM, SIGINT}) std::signal(signal, [](int) { stop_requested = 1; });

  Configuration configuration(options.config, options.key.empty() ? "" : load_key(options.key).public_key());
  const uint64_t first_request_id = first_unused_request_id();
  const Printer printer(options.json, first_request_id);
  Decoder decoder;
  Traces traces;

  zeromq::ctx context;
  if (!context.create()) throw YException(context.error());
  // Declared before the server, so it runs after the server is destroyed: ZeroMQ's termination
  // waits until the context's sockets are closed.
  const YScopeExit terminate([&] { context.terminate(); });
  Server server;
  if (const auto status = server.bind(context, options.listen); !status.ok()) {
    throw YException(fmt::format("cannot listen on {}: {}", options.listen, status.message));
  }

  add_link_services(server, configuration, first_request_id);
  add_job_queue_service(server);
  server.on_notification([&](const orvane::wire::v1::RpcRequest& request, const zeromq::Frames& attachments) {
    const std::optional<Notification> notification = decoder.decode(request, attachments);
    if (!notification) return;
    printer.print(*notification);
    if (const auto trace = traces.add(*notification)) printer.print(notification->request_id, *trace);
  });

  run(server, configuration);
  return 0;
}

}  // namespace standin
