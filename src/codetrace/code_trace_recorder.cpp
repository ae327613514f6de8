/*
 * Registers callbacks with the request's handlers and writes a record for each event that the
 * options select. Calls and includes leave the address of their record in the frame, and the
 * record of their end refers back to it. The depth of watched calls tells when the script has
 * ended. STARTUP is written before any callback is registered, and SHUTDOWN closes the trace.
 */
#include "codetrace/code_trace_recorder.h"

#include <utility>

#include "core/collectors/tessary_super_globals.h"
#include "core/php/tessary_sensitive_data.h"
#include "ycommon/ylogger.h"

namespace CT {
namespace {

using Tessary::PhpFrame;
using Tessary::PhpFunction;
using Tessary::view;
using Tessary::Watch;
using Type = CheckpointType;

constexpr auto kFeature = Tessary::Feature::CodeTrace;
// A reference, so each test reads the setting as it is at that moment.
constexpr const auto& kOptions = Tessary::settings.codetracing;

// Far beyond the names of any application; a script can make up event names without end.
constexpr size_t kMaxAdditionalData = 16 << 20;

// The engine's codes are written as they are, so the format's description depends on them.
static_assert(SAPI_HEADER_REPLACE == 0 && SAPI_HEADER_ADD == 1 && SAPI_HEADER_DELETE == 2 &&
              SAPI_HEADER_DELETE_PREFIX == 3 && SAPI_HEADER_DELETE_ALL == 4 && SAPI_HEADER_SET_STATUS == 5);

[[gnu::always_inline]] inline void store_time(Checkpoint& record) {
  if (kOptions.trace_time) record.store_time();
}

// The order is fixed by the format: time, then memory, then source, all ahead of a record's own
// fields.
[[gnu::always_inline]] inline void store_time_and_memory(Checkpoint& record) {
  store_time(record);
  if (kOptions.trace_memory_usage) record.store_memory(zend_memory_usage(false));
}

// Null for a call that `exit` or a fatal error ends.
[[gnu::always_inline]] inline const zend_object* thrown_by(const PhpFrame& frame) {
  return frame.is_live() && Tessary::is_throwable(EG(exception)) ? EG(exception) : nullptr;
}

// Asks the server itself: the engine's way makes a copy in request memory.
const char* server_variable(std::string_view name) {
  return sapi_module.getenv ? sapi_module.getenv(name.data(), name.size()) : nullptr;
}

// The first variable that the server has wins, even when its text is empty. The script's path is
// the last resort.
const char* url_path() {
  for (const char* name : {"HTTP_X_REWRITE_URL", "REQUEST_URI", "ORIG_PATH_INFO", "PHP_SELF"}) {
    if (const char* value = server_variable(name)) return value;
  }
  // $_SERVER keeps the text alive.
  const YentString self = Tessary::SuperGlobals::find("_SERVER", "PHP_SELF").asString();
  return self ? self.c_str() : SG(request_info).path_translated;
}

}  // namespace

// With tracing disabled no callback is registered, so the depth stays 0 and no SCRIPT_EXIT is
// written. STARTUP, user events and SHUTDOWN still are.
Recorder::Recorder(Tessary::Request& request, const Filter& filter, std::span<char> storage)
    : trace_(storage, kMaxAdditionalData) {
  onStartup(request);
  if (!request.tracing_enabled) return;
  if (kOptions.trace_errors) {
    request.globals.errorHandler.onError(kFeature, [this](const auto& error) { onPhpError(error); });
  }
  watch_server(request.globals.sapiHandler);
  watch_calls(request.globals.execHandler, filter);
}

// The callbacks hold `this`, so the recorder must stay where it is. The start and the end of a
// write are watched under one option because the end refers to the start.
void Recorder::watch_server(Tessary::SapiHandler& sapi) {
  if (kOptions.trace_headers) {
    sapi.onSapiHeader([this](auto operation, auto line) { onSapiHeader(operation, line); });
    sapi.onSapiSendHeaders([this](const auto& headers) { onSapiSendHeaders(headers); });
  }
  if (kOptions.trace_write) {
    sapi.onSapiWrite([this](auto data) { onSapiWrite(data); });
    sapi.onSapiWriteEnd([this](auto) { onSapiWriteEnd(); });
    sapi.onSapiFlush(
        [this] { trace_.write(Type::SapiFlush, [](Checkpoint& record) { store_time(record); }); });
  }
}

// The filter is captured by reference and is asked during the request, so it must live as long as
// the registrations. Functions that are already watched go on calling enter and leave after the
// trace is full, which keeps the depth balanced.
void Recorder::watch_calls(Tessary::ExecHandler& calls, const Filter& filter) {
  // Once the trace is full, functions that were not called yet are left alone.
  calls.addUserFunctionFilter(kFeature,
                              [this](auto&) { return trace_.is_open() ? Watch::Calls : Watch::No; });
  calls.addInternalFunctionFilter(kFeature, [this, &filter](auto& function) {
    return trace_.is_open() && filter.function_match(function) ? Watch::Calls : Watch::No;
  });
  calls.onEnterUserFunction(kFeature, [this](auto&... call) { enterUserFunction(call...); });
  calls.onLeaveUserFunction(kFeature, [this](auto&... call) { leaveUserFunction(call...); });
  calls.onEnterAnyInternalFunction(kFeature, [this](auto&... call) { enterInternalFunction(call...); });
  calls.onLeaveAnyInternalFunction(kFeature, [this](auto&... call) { leaveInternalFunction(call...); });
}

// Stores four addresses in this order: URI, path, host and method. The path stands in for a
// missing URI, and the request's own host for a missing HTTP_HOST.
void Recorder::onStartup(const Tessary::Request& request) {
  const char* path = url_path();
  const char* uri = SG(request_info).request_uri;
  const char* host = server_variable("HTTP_HOST");
  trace_.write(Type::Startup, [&](Checkpoint& record) {
    store_time_and_memory(record);
    for (const char* text :
         {uri ? uri : path, path, host ? host : request.host.c_str(), request.method.c_str()}) {
      record.store(symbols_.string(text));
    }
  });
}

// The address doubles as the mark that the record exists. When a later outermost call brings the
// depth back to 0, no second SCRIPT_EXIT is written.
void Recorder::onScriptEnd() {
  if (script_exit_) return;
  script_exit_ = trace_.write(Type::ScriptExit, [](Checkpoint& record) { store_time_and_memory(record); });
}

// Calls still in progress never brought the depth to 0, so SCRIPT_EXIT is written here, while the
// trace can still take it.
void Recorder::onShutdown() {
  if (call_depth_ > 0) onScriptEnd();
  trace_.close([](Checkpoint& record) { store_time_and_memory(record); });
}

// The counter moves only after the record was accepted, so the numbers have no gaps. After two
// recorded events the third stores 3 and returns 3; if it is refused, the counter stays at 2 and
// the result is 0.
uint32_t Recorder::user_event(std::string_view name) {
  if (!kOptions.trace_events) return 0;
  const Address written = trace_.write(Type::UserEvent, [&](Checkpoint& record) {
    store_time_and_memory(record);
    record.store(trace_.additional.string(name), event_counter_ + 1);
  });
  return written ? ++event_counter_ : 0;
}

void Recorder::onPhpError(const Tessary::PhpError& error) {
  trace_.write(Type::ScriptError, [&](Checkpoint& record) {
    store_time_and_memory(record);
    // The source must come before the error's type and message, as it is an optional field.
    // Without a file its flag stays unset and the record goes straight on to the type.
    if (kOptions.trace_source_lines && !error.file.empty()) {
      record.store_source(trace_.additional.string(error.file), error.line);
    }
    record.store(static_cast<uint32_t>(error.type));
    record.store_whole_text(error.message);
  });
}

void Recorder::onSapiHeader(sapi_header_op_enum operation, std::string_view line) {
  trace_.write(Type::SapiHeader, [&](Checkpoint& record) {
    store_time(record);
    record.store(static_cast<uint8_t>(operation));
    // Only replace, add and delete (0 to 2) are followed by the line. For the later codes the
    // record ends with the operation, so a reader must look at it first.
    if (operation <= SAPI_HEADER_DELETE) store_engine_text(record, line);
  });
}

void Recorder::onSapiSendHeaders(const sapi_headers_struct& headers) {
  trace_.write(Type::SapiSendHeaders, [&](Checkpoint& record) {
    store_time(record);
    record.store(static_cast<uint32_t>(headers.http_response_code));
    record.store_whole_text(view(headers.http_status_line));
  });
}

void Recorder::onSapiWrite(std::string_view data) {
  // Kept for onSapiWriteEnd, which stores it as its link to this record. It is 0 when the record
  // was refused.
  write_start_ = trace_.write(Type::SapiWriteStart, [&](Checkpoint& record) {
    store_time(record);
    store_engine_text(record, data);
  });
}

void Recorder::onSapiWriteEnd() {
  if (!write_start_) {
    if (trace_.is_open()) YLOG(Warning, "No SAPI_WRITE_START checkpoint");
    return;
  }
  trace_.write(Type::SapiWriteEnd, [&](Checkpoint& record) {
    store_time(record);
    // Cleared as it is stored, so one start is never paired with two ends.
    record.store(std::exchange(write_start_, 0));
  });
}

// The depth is counted whatever the options say, because the end of the script is derived from it.
// A function without a name is the code of a file and is recorded as an include.
void Recorder::enterUserFunction(PhpFrame& frame, PhpFunction& function) {
  ++call_depth_;
  if (function.name().empty()) {
    // Closures get no call record, so no address is put in their frame. leaveUserFunction does not
    // test for them and relies on onPhpFunctionReturn finding none.
    if (kOptions.trace_includes) onPhpIncludeCall(frame);
  } else if (kOptions.trace_user_functions &&
             !(frame.execute_data()->func->common.fn_flags & ZEND_ACC_CLOSURE)) {
    onPhpFunctionCall(frame, function);
  }
}

void Recorder::leaveUserFunction(const PhpFrame& frame, const PhpFunction& function) {
  if (function.name().empty()) {
    if (kOptions.trace_includes) onPhpIncludeReturn(frame);
  } else if (kOptions.trace_user_functions) {
    onPhpFunctionReturn(frame, function);
  }
  // Lowered after the return was recorded, so that SCRIPT_EXIT follows the return of the outermost
  // call.
  if (--call_depth_ == 0) onScriptEnd();
}

// Counts as a level of its own, so an internal function that is watched outside any watched user
// code can also bring the depth back to 0 and end the script.
void Recorder::enterInternalFunction(PhpFrame& frame, PhpFunction& function) {
  ++call_depth_;
  if (kOptions.trace_internal_functions) onPhpFunctionCall(frame, function);
}

void Recorder::leaveInternalFunction(const PhpFrame& frame, const PhpFunction& function) {
  if (kOptions.trace_internal_functions) onPhpFunctionReturn(frame, function);
  if (--call_depth_ == 0) onScriptEnd();
}

// Code that an internal function or the engine itself calls is given its own place.
[[gnu::always_inline]] inline void Recorder::store_called_from(Checkpoint& record, const PhpFrame& frame) {
  // Without a place the source flag stays unset, and the record simply lacks the field.
  if (!kOptions.trace_source_lines) return;
  const zend_execute_data* place = frame.caller();
  // The usual place is the line in the caller. For a user callback whose caller is an internal
  // function, it is the callback's own file and line.
  if (!place || !ZEND_USER_CODE(place->func->type)) place = frame.execute_data();
  // An internal function without a user caller has no place at all. The test also guards the next
  // line, since op_array is valid only for user code.
  if (!ZEND_USER_CODE(place->func->type)) return;
  record.store_source(symbols_.file(place->func->op_array.filename), Tessary::current_line(*place));
}

[[gnu::always_inline]] inline void Recorder::store_arguments(Checkpoint& record, const PhpFrame& frame) {
  const Tessary::PhpFuncCallArgs arguments(frame, true);
  zend_array* named = arguments.named();
  // All named arguments together count as one more: two positional arguments and a set of named
  // ones give 3. The count must agree with the number of values written below.
  record.store(arguments.count() + (named ? 1 : 0));
  const zend_class_entry& hidden = *Tessary::SensitiveDataHandler::class_entry();
  for (uint32_t i = 0; i < arguments.count(); ++i) {
    // A sensitive argument is written as an object of the hidden class with the handle 0. Its
    // value is not even read, so it cannot reach the trace.
    if (arguments.is_sensitive(i)) [[unlikely]] {
      values_.store_object(record, hidden, 0);
    } else {
      values_.store(record, arguments.arg(i));
    }
  }
  if (named) [[unlikely]] {
    values_.store_named(record, named, arguments.named_are_sensitive() ? &hidden : nullptr);
  }
}

void Recorder::onPhpFunctionCall(PhpFrame& frame, PhpFunction& function) {
  // The object is looked up only when arguments are traced. Otherwise a method call is recorded as
  // FUNCTION_CALL too, with an argument count of 0.
  const zval* object = kOptions.trace_arguments ? frame.this_value() : nullptr;
  const Address call = trace_.write(object ? Type::MethodCall : Type::FunctionCall, [&](Checkpoint& record) {
    store_time_and_memory(record);
    store_called_from(record, frame);
    record.store(symbols_.function(*frame.execute_data()->func, function));
    if (!kOptions.trace_arguments) return record.store(uint32_t{0});
    // The object comes before the argument count, and only in a METHOD_CALL, so the type and this
    // test must agree.
    if (object) values_.store_object(record, *Z_OBJCE_P(object), Z_OBJ_HANDLE_P(object));
    store_arguments(record, frame);
  });
  // Also done with 0 when the record was refused, so that the return finds no call to refer to.
  Symbols::keep_address(frame, call);
}

// A return is written only for a call that was recorded, so that its link always points to a
// record. A missing call is worth logging only while the trace is open; after that it is expected.
void Recorder::onPhpFunctionReturn(const PhpFrame& frame, const PhpFunction& function) {
  const Address call = Symbols::address_in(frame);
  if (!call) {
    if (trace_.is_open()) YLOG(Trace, "No FUNCTION_CALL checkpoint for {}", function.get_full_name());
    return;
  }
  // A pending exception takes the place of the return value, and the record gets the type that
  // says so.
  if (const zend_object* exception = thrown_by(frame)) [[unlikely]] {
    return on_exception(Type::FunctionException, call, *exception);
  }
  trace_.write(Type::FunctionReturn, [&](Checkpoint& record) {
    store_time_and_memory(record);
    record.store(call);
    // The field is always written; a null pointer stands for a value that is not traced.
    values_.store(record, kOptions.trace_return_values ? frame.return_value() : nullptr);
  });
}

// Two files can be stored: the source says where the include was made, and the last field which
// file is run.
void Recorder::onPhpIncludeCall(PhpFrame& frame) {
  const Address call = trace_.write(Type::IncludeCall, [&](Checkpoint& record) {
    store_time_and_memory(record);
    store_called_from(record, frame);
    record.store(symbols_.file(frame.execute_data()->func->op_array.filename));
  });
  Symbols::keep_address(frame, call);
}

void Recorder::onPhpIncludeReturn(const PhpFrame& frame) {
  const Address call = Symbols::address_in(frame);
  if (!call) {
    if (trace_.is_open()) YLOG(Warning, "No INCLUDE_CALL checkpoint");
    return;
  }
  // As for functions, a pending exception changes the type. An include's plain return has no value
  // to store.
  if (const zend_object* exception = thrown_by(frame)) {
    return on_exception(Type::IncludeException, call, *exception);
  }
  trace_.write(Type::IncludeReturn, [&](Checkpoint& record) {
    store_time_and_memory(record);
    record.store(call);
  });
}

// Shared by functions and includes. With exceptions not traced the type still tells that one was
// thrown, and the null value keeps the layout of the record. Otherwise only the class and the
// handle are stored, not the message.
[[gnu::noinline]] void Recorder::on_exception(Type type, Address call, const zend_object& exception) {
  trace_.write(type, [&](Checkpoint& record) {
    store_time_and_memory(record);
    record.store(call);
    if (!kOptions.trace_exceptions) return values_.store(record, nullptr);
    values_.store_object(record, *exception.ce, exception.handle);
  });
}

}  // namespace CT
