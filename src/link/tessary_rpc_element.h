// A one-way message on its way from the request thread to the daemon. A plain value.
#pragma once

#include <cstdint>
#include <string>

#include "ycommon/ymessage_pool.h"
#include "yrpc/registry.h"
#include "yrpc/zeromq.h"

namespace Tessary::rpc {

// A serialised request, in the message pool. Short ones, such as RequestStart and RequestEnd, fit inside the
// string, so a request that reports nothing else allocates nothing.
using Payload = std::basic_string<char, std::char_traits<char>, YMessagePool::Allocator<char>>;

// The sender thread makes the envelope.
struct QueuedElement {
  static constexpr uint32_t kRequestStart =
      orvane::rpc::Method("orvane.rpc.php.v1.PhpService/RequestStart").id;
  static constexpr uint32_t kRequestEnd = orvane::rpc::Method("orvane.rpc.php.v1.PhpService/RequestEnd").id;
  static constexpr uint32_t kTraceUpload =
      orvane::rpc::Method("orvane.rpc.codetrace.v1.CodetraceService/Upload").id;

  // Generous, so that a limit on bytes also limits the number of elements and their bookkeeping.
  static constexpr size_t kOverhead = 1024;

  bool is_start() const { return method_id == kRequestStart; }
  bool is_end() const { return method_id == kRequestEnd; }
  // What was admitted before it, a RequestStart or a trace's header, is of no use without it.
  bool completes() const { return is_end() || method_id == kTraceUpload; }

  size_t bytes() const {
    size_t sum = kOverhead + payload.size();
    for (const zeromq::msg_t& frame : frames) sum += frame.size();
    return sum;
  }

  uint32_t method_id = 0;
  uint64_t token = 0;
  Payload payload{};
  zeromq::Frames frames{};
};

}  // namespace Tessary::rpc
