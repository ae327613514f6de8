/*
 * Puts this class's static functions in the slots of `sapi_module`, so that registered callbacks
 * run before the call is passed on to the server's own function. The first activate() saves the
 * whole module in `server` and then swaps the slots; mshutdown() puts the saved functions back. In
 * between, `handler` points to the instance whose lists the static functions read, and reset()
 * empties those lists but leaves the hooks in place.
 */
#include "core/hooks/tessary_sapi_handler.h"

#include <algorithm>
#include <utility>

#include "core/php/tessary_guard.h"
#include "ycommon/ylogger.h"

namespace Tessary {

namespace {

SapiHandler* handler = nullptr;

// The SAPI's own functions.
sapi_module_struct server;

template <typename Function>
void replace(const char* name, Function& slot, Function replacement) {
  YLOG(Verbose, "sapi_module.{} {} -> {}", name, fmt::ptr(slot), fmt::ptr(replacement));
  slot = replacement;
}

template <typename List, typename... Args>
void run(List SapiHandler::*list, const Args&... args) {
  if (!handler) return;
  for (const auto& callback : handler->*list) shielded([&] { callback(args...); });
}

}  // namespace

void SapiHandler::activate() {
  // A later call must stop here: copying the hooked module into `server` would make each hook call
  // itself without end.
  if (std::exchange(handler, this)) return;
  server = sapi_module;
  replace("header_handler", sapi_module.header_handler, header_handler);
  replace("send_headers", sapi_module.send_headers, send_headers);
  // The ub_write and flush hooks call the server's function without a null check, so they are
  // installed only where it has one.
  if (server.ub_write) replace("ub_write", sapi_module.ub_write, ub_write);
  if (server.flush) replace("flush", sapi_module.flush, flush);
}

void SapiHandler::mshutdown() {
  if (!std::exchange(handler, nullptr)) return;
  if (server.flush) replace("flush", sapi_module.flush, server.flush);
  if (server.ub_write) replace("ub_write", sapi_module.ub_write, server.ub_write);
  replace("send_headers", sapi_module.send_headers, server.send_headers);
  replace("header_handler", sapi_module.header_handler, server.header_handler);
}

void SapiHandler::reset() {
  header_.clear();
  send_headers_.clear();
  write_.clear();
  write_end_.clear();
  flush_.clear();
  sending_headers_ = false;
}

int SapiHandler::header_handler(sapi_header_struct* header, sapi_header_op_enum operation,
                                sapi_headers_struct* headers) {
  // For the other operations the engine leaves the header record unfilled.
  const bool has_line = header && operation <= SAPI_HEADER_DELETE_PREFIX;
  run(&SapiHandler::header_, operation, has_line ? std::string_view(header->header, header->header_len) : "");
  // Without a handler of the server's own, SAPI_HEADER_ADD has the engine store the header as
  // usual.
  return server.header_handler ? server.header_handler(header, operation, headers) : SAPI_HEADER_ADD;
}

int SapiHandler::send_headers(sapi_headers_struct* headers) {
  run(&SapiHandler::send_headers_, *headers);
  if (!server.send_headers) return SAPI_HEADER_DO_SEND;
  // Set only around the server's call, so that a write callback run from within it can tell header
  // bytes from body bytes.
  if (handler) handler->sending_headers_ = true;
  const int result = server.send_headers(headers);
  if (handler) handler->sending_headers_ = false;
  return result;
}

size_t SapiHandler::ub_write(const char* data, size_t length) {
  run(&SapiHandler::write_, std::string_view(data, length));
  const size_t written = server.ub_write(data, length);
  // A count above `length` would otherwise make the view run past the data.
  run(&SapiHandler::write_end_, std::string_view(data, std::min(written, length)));
  return written;
}

void SapiHandler::flush(void* server_context) {
  if (!server_context) return;
  run(&SapiHandler::flush_);
  server.flush(server_context);
}

}  // namespace Tessary
