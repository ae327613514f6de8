/*
 * Decides whether a request is recorded and whether its trace is sent. Recording starts in rinit
 * and the trace is closed in rshutdown, but it is uploaded only if request_trace accepted a reason
 * in between. The filter, the buffer and the time of the last report are shared between requests
 * through the globals.
 */
#include "codetrace/code_trace_request.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "codetrace/code_trace_recorder.h"
#include "core/collectors/tessary_super_globals.h"
#include "ycommon/ylogger.h"

namespace CT {

struct SharedData {
  // The start of the last request whose trace was reported.
  YTime::Timestamp last_report_start{};
  // The recorder's callbacks refer to this filter and its trace lies in this buffer, so both must
  // outlive the recorder.
  Filter filter;
  MemBuf::Buffer buffer;
};

namespace {

using Tessary::settings;

// A trace's length is sent in 32 bits, its closing record included.
constexpr zend_long kMaxBufferSize = UINT32_MAX - Trace::kShutdownSize;

// Indexed by the enumerator's value, so the texts must keep the order of Reason.
const char* get_reason(Reason reason) {
  return std::array{"user", "event", "request", ""}[static_cast<size_t>(reason)];
}

SharedData& prepare(Tessary::Globals& globals) {
  return globals.resource<SharedData>(Tessary::Feature::CodeTrace);
}

// Only the exact texts "1" and "2" count; "01" or "true" do not.
bool asks_for_trace(std::string_view super_global) {
  const YentString value = Tessary::SuperGlobals::find(super_global, "dump_data").asString();
  return value.view() == "1" || value.view() == "2";
}

}  // namespace

Request::Request(Tessary::Request& request) : request_(request), shared_(prepare(request.globals)) {}

Request::~Request() {
  if (!recorder_) {
    shared_.buffer.recycle(0);
    return;
  }
  // The record that did not fit may have touched any of the pages.
  const Trace& trace = recorder_->trace();
  shared_.buffer.recycle(trace.truncated() ? trace.capacity() : trace.bytes().size());
}

bool Request::activate() {
  return shared_.filter.activate(request_.globals.execHandler);
}

bool Request::rinit(bool code_trace_actions) {
  active_ = code_trace_actions;
  // Must come before the return below: a request accepted here sets active_, which is what starts
  // the recorder.
  if (settings.codetracing.enable_request && (asks_for_trace("_GET") || asks_for_trace("_POST"))) {
    request_trace(Reason::request, true);
  }
  YLOG(Debug, "Code Tracing is {} for this request", active_ ? "active" : "not active");
  return !active_ || start_recording();
}

bool Request::start_recording() {
  const size_t size = std::min(settings.codetracing.buffer_size, kMaxBufferSize);
  // Trace sets the room for its closing record aside at the end, so it is added here. A setting of
  // 1000 acquires 1024 bytes and leaves a capacity of 1000.
  const std::span<char> storage = shared_.buffer.acquire(size + Trace::kShutdownSize);
  if (storage.empty()) {
    YLOG(Warning, "Cannot allocate buffer sized {}: {}", size, std::strerror(errno));
    // Later requests for a trace that are not forced are then ignored.
    active_ = false;
    return false;
  }
  YLOG(Debug, "Allocated Code Trace buffer {} bytes", size);
  recorder_ = std::make_unique<Recorder>(request_, shared_.filter, storage);
  return true;
}

void Request::rshutdown() {
  if (!recorder_) return;
  // The trace is closed even if nobody asked for it, so nothing is recorded after this point.
  // resolve_times also depends on this, as it takes the clock's last reading.
  recorder_->onShutdown();
  if (reason_ == Reason::none) return;
  // A report that fails counts for the rate limit too.
  shared_.last_report_start = request_.start;
  recorder_->trace().resolve_times();
  if (upload_trace(request_.token, reason_, recorder_->trace())) YLOG(Debug, "Code Trace sent");
}

// False means only that something could not be sent; a request that is ignored or suppressed
// returns true. The first accepted reason is announced, and later ones can only raise it: "event"
// after "user" replaces it, "user" after "event" does nothing.
bool Request::request_trace(Reason reason, bool force) {
  if (reason == Reason::none) return true;
  if (!active_ && !force) {
    YLOG(Debug, "Code Trace request ignored; Code Tracing is not active");
    return true;
  }
  if (reason_ == Reason::none) {
    if (is_too_soon()) return true;
    if (!request_.send_request_data()) return false;
    // Stays set if the announcement fails: there may be room in the queue by the request's end.
    reason_ = reason;
    if (!announce_trace(request_.token, reason)) return false;
    YLOG(Debug, "Code Trace requested; reason \"{}\"", get_reason(reason));
  } else if (reason > reason_) {
    reason_ = reason;
    YLOG(Debug, "Code Trace reason changed to more specific \"{}\"", get_reason(reason));
  }
  active_ = true;
  return true;
}

// Measured from start to start of the requests. With a setting of 60, an interval of 59.5 seconds
// is suppressed and one of exactly 60 is not.
bool Request::is_too_soon() const {
  const zend_long least = settings.codetracing.max_freq;
  const double interval = std::chrono::duration<double>(request_.start - shared_.last_report_start).count();
  if (static_cast<double>(least) <= interval) return false;
  YLOG(Debug, "Code Trace request suppressed - frequency {} seconds, current interval {} seconds", least,
       interval);
  return true;
}

uint32_t Request::user_event(std::string_view name) {
  return recorder_ ? recorder_->user_event(name) : 0;
}

}  // namespace CT
