/*
 * Turns a rule that has fired into a NotifyRequest for the queue. Each event method hands send() a
 * lambda that fills in its own part of the message, and send() adds what all events share. The
 * lambda runs only after the queue and the request details have let the event through, so one
 * dropped before that costs no stack trace and no conversion of arguments. It captures by
 * reference, which is sound because send() calls it before returning.
 */
#include "monitor/monitor_reporter.h"

#include <algorithm>

#include "core/php/tessary_convert.h"
#include "link/tessary_rpc_stubs.h"
#include "orvane/rpc/monitor/v1/monitor.pb.h"
#include "ycommon/ylogger.h"

namespace Monitor {

namespace {

using orvane::rpc::Status;
using orvane::rpc::monitor::v1::NotifyRequest;
using Tessary::PhpFrame;

// A request with more events than this gives way when the queue is nearly full: the rest of the room is for
// its own last messages and for the requests after it.
constexpr uint64_t kFlood = 100;

class AsyncMonitorServiceStub : public orvane::rpc::AsyncStub {
 public:
  using AsyncStub::AsyncStub;

  Status Notify(uint64_t token, const NotifyRequest& request) const {
    return send("orvane.rpc.monitor.v1.MonitorService/Notify", token, request);
  }
};

// A template because the two function events are separate message types that have the same
// `stack_trace` and `function` fields. It reads the live frame, so it must run before the call's
// frame is gone.
template <typename Event>
void add_function_data(Event& event, const PhpFrame& frame, Tessary::ExecHandler& calls) {
  const Tessary::StackTrace trace = calls.stack_trace(frame);
  Tessary::to_protobuf(*event.mutable_stack_trace(), trace);

  Tessary::pb::Function& function = *event.mutable_function();
  function.set_name(std::string(frame.function->get_full_name()));
  const auto frames = trace.frames();
  const auto user_code = std::find_if(frames.begin(), frames.end(), [](auto& f) { return !f.file.empty(); });
  if (user_code != frames.end()) {
    Tessary::to_protobuf(*function.mutable_location(), user_code->file, user_code->line);
  }
  Tessary::to_proto_yent_array(*function.mutable_arguments(), Tessary::PhpFuncCallArgs(frame, true));
}

}  // namespace

template <typename Fill>
void Reporter::send(std::string_view kind, const Rule& rule, const Fill& fill) {
  Tessary::rpc::Queue* queue = Tessary::rpc::Queue::instance();
  if (!queue) return;
  // Events 1 to 100 are tried however full the queue is. From the 101st on, an event is dropped
  // while the queue is nearly full, and goes out again once there is room. Dropped events count
  // too.
  if (++events_ > kFlood && queue->nearly_full()) {
    const Status full = Status::queue_full();
    Tessary::rpc::Queue::log_unsent(full, "Failed to send {}: {}", kind, full.message);
    return;
  }

  // The daemon must have the request's details before an event that belongs to them, so without
  // them the event is given up.
  if (!request_.send_request_data()) return;

  NotifyRequest message;
  YTime::to_protobuf(YTime::now(), *message.mutable_timestamp());
  message.set_rule_name(rule.name);
  message.set_code_trace_requested(code_trace_requested_);
  fill(message);
  const Status status = AsyncMonitorServiceStub(queue).Notify(request_.token, message);
  if (!status.ok()) Tessary::rpc::Queue::log_unsent(status, "Failed to send {}: {}", kind, status.message);
}

void Reporter::slow_function_exec_event(const Rule& rule, const PhpFrame& frame) {
  send("MON_SLOW_FUNCTION_EXEC", rule, [&](NotifyRequest& message) {
    auto& event = *message.mutable_slow_function_exec();
    add_function_data(event, frame, request_.globals.execHandler);
    YTime::to_protobuf(frame.duration(), *event.mutable_duration());
  });
}

void Reporter::function_error_event(const Rule& rule, const PhpFrame& frame) {
  send("MON_FUNCTION_ERROR", rule, [&](NotifyRequest& message) {
    add_function_data(*message.mutable_function_error(), frame, request_.globals.execHandler);
  });
}

void Reporter::php_error_event(const Rule& rule, const Tessary::PhpError& error) {
  send("MON_PHP_ERROR", rule, [&](NotifyRequest& message) {
    // An error comes without a frame, unlike the function events, so the stack is the one at the
    // time of the report.
    Tessary::to_protobuf(*message.mutable_php_error()->mutable_error(), error,
                         request_.globals.execHandler.stack_trace());
  });
}

void Reporter::slow_request_event(const Rule& rule, YTime::Duration duration) {
  send("MON_SLOW_REQUEST", rule, [&](NotifyRequest& message) {
    YTime::to_protobuf(duration, *message.mutable_slow_request()->mutable_duration());
  });
}

void Reporter::high_memory_usage_event(const Rule& rule, uint64_t peak) {
  send("MON_HIGH_MEMORY_USAGE", rule,
       [&](NotifyRequest& message) { message.mutable_high_memory_usage()->set_peak(peak); });
}

void Reporter::custom_event(const Rule& rule, const CustomEvent& event) {
  send("MON_CUSTOM_EVENT", rule, [&](NotifyRequest& message) {
    auto& custom = *message.mutable_custom();
    custom.set_type(std::string(event.type));
    custom.set_text(std::string(event.text));
    custom.set_severity(event.severity);
    // Left unset when the script gave no data. A PHP null that it did give is a zval like any
    // other and is converted.
    if (event.user_data) Tessary::to_proto_yval(*custom.mutable_user_data(), event.user_data);
  });
}

}  // namespace Monitor
