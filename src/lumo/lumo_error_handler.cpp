/*
 * Turns PHP errors and exceptions into notifications for the daemon. rinit() hooks into the
 * request's error handler; each hook checks its setting and the room left, fills a message and
 * passes it to send(), which stamps and queues it. A message that cannot be queued is logged and
 * dropped, so the script goes on either way.
 */
#include "lumo/lumo_error_handler.h"

#include "core/php/tessary_convert.h"
#include "core/tessary_settings.h"
#include "link/tessary_rpc_stubs.h"
#include "lumo/lumo_request.h"
#include "ycommon/ylogger.h"

namespace Lumo {

namespace {

namespace pb = Tessary::pb;
using Tessary::settings;
using Tessary::StackTrace;

// Expects a single error type, not a mask: E_WARNING | E_NOTICE would match no case and count as
// an error. So do fatal, parse and recoverable errors.
pb::Severity severity(int type) {
  switch (type) {
    case E_NOTICE:
    case E_USER_NOTICE:
    case E_STRICT:
      return pb::SEVERITY_NOTICE;
    case E_WARNING:
    case E_CORE_WARNING:
    case E_COMPILE_WARNING:
    case E_USER_WARNING:
    case E_DEPRECATED:
    case E_USER_DEPRECATED:
      return pb::SEVERITY_WARNING;
    default:
      return pb::SEVERITY_ERROR;
  }
}

// Walks the stack as it is now, so it has to be called while the error is being raised. A limit of
// 25 gives at most 25 frames; 0 or a negative one means kMaxFrames. Exceptions do not come through
// here, as they bring their own trace.
StackTrace error_trace(Tessary::ExecHandler& calls) {
  if (!settings.lumo.collect_backtrace.errors_warnings) return {};
  const zend_long limit = settings.lumo.max_backtrace_frames;
  return calls.stack_trace(limit > 0 ? limit : StackTrace::kMaxFrames);
}

void send(uint64_t token, pb::NotifyRequest& message) {
  Tessary::rpc::Queue* queue = Tessary::rpc::Queue::instance();
  if (!queue || !queue->usable) {
    YLOG(Warning, "Failed to yent LUMO_ERROR: no yent-rpc queue");
    return;
  }
  // Stamped here, once for both kinds of report, which is why the message is not const.
  YTime::to_protobuf(YTime::now(), *message.mutable_timestamp());
  const orvane::rpc::Status status = pb::AsyncPhpServiceStub(queue).Notify(token, message);
  // The stub does not log, so a refusal has to be reported here.
  if (!status.ok()) Tessary::rpc::Queue::log_unsent(status, "Failed to send LUMO_ERROR: {}", status.message);
}

}  // namespace

// The settings are read as each error comes, so that the script can turn them off and on.
void ErrorHandler::rinit() const {
  Tessary::ErrorHandler& hooks = lumo_.request.globals.errorHandler;
  // Both hooks capture `this`, so the handler must stay at its address for as long as they are
  // registered.
  hooks.onError(Tessary::Feature::Lumo, [this](const auto& error) { reportPhpError(error); });
  hooks.onException(Tessary::Feature::Lumo, [this](const auto& thrown) { reportPhpException(thrown); });
}

void ErrorHandler::reportPhpError(const Tessary::PhpError& error) const {
  // The setting comes first, so that has_room_for() is not asked about a report that nobody wants.
  if (!settings.lumo.collect_errors || !lumo_.has_room_for("LUMO_ERROR")) return;
  pb::NotifyRequest message;
  pb::Error& report = *message.mutable_error_data()->mutable_error();
  report.set_severity(severity(error.type));
  Tessary::to_protobuf(report, error, error_trace(lumo_.request.globals.execHandler));
  send(lumo_.request.token, message);
}

void ErrorHandler::reportPhpException(const Tessary::PhpException& exception) const {
  if (!settings.lumo.collect_exceptions || !lumo_.has_room_for("LUMO_ERROR")) return;
  pb::NotifyRequest message;
  pb::Exception& report = *message.mutable_error_data()->mutable_exception();
  report.set_class_name(std::string(exception.class_name));
  report.set_code(exception.code);
  report.set_message(std::string(exception.message));
  // Without a file the location is left unset, not filled with an empty name; an empty trace is
  // left out likewise.
  if (!exception.file.empty())
    Tessary::to_protobuf(*report.mutable_location(), exception.file, exception.line);
  if (!exception.trace.empty()) Tessary::to_protobuf(*report.mutable_trace(), exception.trace);
  send(lumo_.request.token, message);
}

}  // namespace Lumo
