// Code tracing's part in one request. Request thread only.
//
// Recording and sending are two decisions. A request is recorded when a monitoring rule could ask for its
// trace, or when it asks for one itself; the trace is sent only if it was asked for. A request that is not
// recorded has no hooks and no buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "codetrace/code_trace_upload.h"

namespace Tessary {
class Request;
}

namespace CT {

class Recorder;
struct SharedData;

class Request {
 public:
  explicit Request(Tessary::Request& request);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;
  // After the hooks were reset; `request` may be gone by then.
  ~Request();

  // False when a changed list of internal functions cannot be read.
  bool activate();
  // `code_trace_actions`: one of this request's monitoring rules can ask for the trace. False when the
  // request should be recorded and cannot.
  bool rinit(bool code_trace_actions);
  void rshutdown();

  // With `force`, which has a use only before recording starts, also for a request that is not recorded.
  // False only when the daemon could not be told: true does not mean that a trace will be sent.
  bool request_trace(Reason reason, bool force);

  // Marks this moment in the trace. The event's number, from 1; 0 when it was not recorded.
  uint32_t user_event(std::string_view name);

 private:
  bool is_too_soon() const;
  bool start_recording();

  Tessary::Request& request_;
  SharedData& shared_;
  std::unique_ptr<Recorder> recorder_;
  bool active_ = false;
  Reason reason_ = Reason::none;
};

}  // namespace CT
