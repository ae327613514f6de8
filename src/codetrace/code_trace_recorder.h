// Turns what happens in one request into the records of its trace. It exists only for a request that is
// recorded, and must outlive the hooks' registrations. Request thread only.
#pragma once

#include <span>
#include <string_view>

#include "codetrace/code_trace_checkpoint.h"
#include "codetrace/code_trace_filter.h"
#include "codetrace/code_trace_values.h"
#include "core/tessary_request.h"

namespace CT {

class Recorder {
 public:
  // During the request start.
  Recorder(Tessary::Request& request, const Filter& filter, std::span<char> storage);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The event's number, from 1; 0 when it was not recorded.
  uint32_t user_event(std::string_view name);

  // Nothing is recorded afterwards.
  void onShutdown();

  Trace& trace() { return trace_; }

 private:
  void watch_calls(Tessary::ExecHandler& calls, const Filter& filter);
  void watch_server(Tessary::SapiHandler& sapi);

  void onStartup(const Tessary::Request& request);
  void onScriptEnd();
  void onPhpError(const Tessary::PhpError& error);
  void onSapiHeader(sapi_header_op_enum operation, std::string_view line);
  void onSapiSendHeaders(const sapi_headers_struct& headers);
  void onSapiWrite(std::string_view data);
  void onSapiWriteEnd();

  void enterUserFunction(Tessary::PhpFrame& frame, Tessary::PhpFunction& function);
  void leaveUserFunction(const Tessary::PhpFrame& frame, const Tessary::PhpFunction& function);
  void enterInternalFunction(Tessary::PhpFrame& frame, Tessary::PhpFunction& function);
  void leaveInternalFunction(const Tessary::PhpFrame& frame, const Tessary::PhpFunction& function);
  void onPhpFunctionCall(Tessary::PhpFrame& frame, Tessary::PhpFunction& function);
  void onPhpFunctionReturn(const Tessary::PhpFrame& frame, const Tessary::PhpFunction& function);
  void onPhpIncludeCall(Tessary::PhpFrame& frame);
  void onPhpIncludeReturn(const Tessary::PhpFrame& frame);
  void on_exception(CheckpointType type, Address call, const zend_object& exception);

  void store_called_from(Checkpoint& record, const Tessary::PhpFrame& frame);
  void store_arguments(Checkpoint& record, const Tessary::PhpFrame& frame);

  Trace trace_;
  Symbols symbols_{trace_.additional};
  ValueWriter values_{symbols_};
  // Watched calls in progress, recorded or not.
  int32_t call_depth_ = 0;
  uint32_t event_counter_ = 0;
  Address write_start_ = 0;
  Address script_exit_ = 0;
};

}  // namespace CT
