/*
 * Owns the process's single queue and the life of its sender thread. Messages go through ring_,
 * and the PUSH socket serves only to wake the sender when the ring asks for it.
 */
#include "link/tessary_rpc_queue.h"

#include <pthread.h>

#include <system_error>
#include <tuple>

#include "link/tessary_rpc_sender.h"
#include "ycommon/ylogger.h"
#include "ycommon/yscope.h"

namespace Tessary::rpc {
namespace {

using orvane::rpc::Status;

std::unique_ptr<Queue> queue;

// A child cannot even destroy its parent's queue: the sender thread may have been in the middle of anything.
[[maybe_unused]] const int fork_handler =
    pthread_atfork(nullptr, nullptr, [] { std::ignore = queue.release(); });

}  // namespace

Queue* Queue::instance() {
  return queue.get();
}

// The options count only when a queue is made; while one exists, even an unusable one, they are
// ignored.
Queue* Queue::ensure_instance(const Options& options) {
  if (!queue) queue.reset(new Queue(options));
  return queue.get();
}

void Queue::destroy_instance() {
  queue.reset();
}

Queue::Queue(const Options& options) {
  usable = init(options);
}

bool Queue::init(const Options& options) {
  if (options.host_name.empty()) {
    YLOG(Error, "Failed to get host name");
    return false;
  }
  if (options.node_name.empty()) {
    YLOG(Error, "Failed to get node name");
    return false;
  }
  YLOG(Debug, "creating zeromq inproc PUSH socket");
  if (!push_.open(*options.context, ZMQ_PUSH)) {
    YLOG(Error, "Failed to create the zeromq inproc PUSH socket: {}", zeromq::last_error());
    return false;
  }
  YLOG(Debug, "connecting zeromq inproc PUSH socket to {}", Sender::kWakeEndpoint);
  // The sender binds this endpoint later, on its own thread; zeromq lets an inproc socket connect
  // first.
  if (!push_.connect(Sender::kWakeEndpoint)) {
    YLOG(Error, "Failed to connect the zeromq inproc PUSH socket to '{}': {}", Sender::kWakeEndpoint,
         zeromq::last_error());
    return false;
  }
  sender_ = std::make_unique<Sender>(options, ring_);
  try {
    // A new thread inherits the signal mask, so signals must be blocked before it starts.
    const auto blocked = block_all_signals();
    thread_ = std::thread([sender = sender_.get()] { sender->w_run(); });
  } catch (const std::system_error& error) {
    YLOG(Error, "Failed to start the yent-rpc queue worker thread: {}", error.what());
    return false;
  }
  YLOG(Info, "yent-rpc message queue initialized");
  return true;
}

Queue::~Queue() {
  if (thread_.joinable()) {
    // The deadline is set before the wake-up, so that the woken thread finds it. Joining comes
    // before the members that the thread uses are destroyed.
    sender_->stop();
    wake_sender();
    thread_.join();
  }
  refusals_.report_rest();
  YLOG(Info, "yent-rpc message queue finalized");
}

Status Queue::enqueue(QueuedElement&& element) {
  if (!usable) return Status::no_client();
  const Ring::Pushed pushed = ring_.push(std::move(element));
  // A refused element has not been moved from.
  if (pushed == Ring::Pushed::Full) return Status::queue_full();
  // With some room to spare, so that a queue at the brink does not end an outage at every message.
  if (refusals_.outage() && !ring_.nearly_full()) [[unlikely]]
    refusals_.resumed();
  // The element is already in the ring here, so a failure concerns the wake-up alone.
  if (pushed == Ring::Pushed::WakeConsumer && !wake_sender()) {
    return {Status::kInternalError, zeromq::last_error()};
  }
  return {};
}

// The sender discards these messages unread; their arrival is the whole signal.
bool Queue::wake_sender() {
  return push_.send({"", 1});
}

}  // namespace Tessary::rpc
