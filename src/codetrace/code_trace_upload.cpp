/*
 * Queues messages to the daemon about a trace: a short notice with the reason alone, or the trace
 * itself as a header, then its main bytes, then its additional data. The first message that cannot
 * be queued ends the sequence, and nothing here takes back those already queued.
 */
#include "codetrace/code_trace_upload.h"

#include "codetrace/code_trace_checkpoint.h"
#include "core/php/engine.h"
#include "link/tessary_rpc_stubs.h"
#include "orvane/rpc/codetrace/v1/codetrace.pb.h"
#include "ycommon/ylogger.h"
#include "yrpc/framing.h"

namespace CT {
namespace {

namespace pb = orvane::rpc::codetrace::v1;
using orvane::rpc::Status;
using orvane::transport::kMaxFrameSize;

constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kTruncated = 4;

class AsyncCodetraceServiceStub : public orvane::rpc::AsyncStub {
 public:
  AsyncCodetraceServiceStub() : AsyncStub(Tessary::rpc::Queue::instance()) {}

  Status Notify(uint64_t token, const pb::NotifyRequest& request) const {
    return send("orvane.rpc.codetrace.v1.CodetraceService/Notify", token, request);
  }
  Status Upload(uint64_t token, const pb::UploadRequest& request, zeromq::Frames&& frames) const {
    return send("orvane.rpc.codetrace.v1.CodetraceService/Upload", token, request, std::move(frames));
  }
};

// Checked before a stub is made, as the instance can be null or not usable.
bool has_queue() {
  const Tessary::rpc::Queue* queue = Tessary::rpc::Queue::instance();
  return queue && queue->usable;
}

bool queued(std::string_view action, const Status& status) {
  if (!status.ok()) Tessary::rpc::Queue::log_unsent(status, "Failed to {} : {}", action, status.message);
  return status.ok();
}

void set_reason(pb::Request& message, Reason reason) {
  // Sent one higher than the enum, `user` as 1 and `none` as 4, so that a reason is never 0, which
  // is protobuf's default for a number.
  message.set_reason(static_cast<uint32_t>(reason) + 1);
}

Status send_header(uint64_t token, Reason reason, const Trace& trace) {
  pb::NotifyRequest message;
  pb::Header& header = *message.mutable_header();
  set_reason(*header.mutable_request(), reason);
  header.set_flags(trace.truncated() ? kTruncated : 0);
  header.set_version(kFormatVersion);
  header.set_php_api(ZEND_MODULE_API_NO);
  header.set_data_size(trace.bytes().size());
  header.set_data_address(kTraceBase);
  // The base address is given only when there is additional data; otherwise address and size are
  // both 0.
  header.set_add_data_address(trace.additional.bytes().empty() ? 0 : kAdditionalBase);
  header.set_add_data_size(trace.additional.bytes().size());
  return AsyncCodetraceServiceStub().Notify(token, message);
}

Status send_bytes(uint64_t token, pb::UploadRequest& message, std::string_view bytes) {
  zeromq::Frames frames;
  // substr() shortens the last piece: two and a half times kMaxFrameSize makes three frames, the
  // last half full. Empty bytes make none, and the message still goes out with both counts 0.
  for (size_t offset = 0; offset < bytes.size(); offset += kMaxFrameSize) {
    const std::string_view piece = bytes.substr(offset, kMaxFrameSize);
    frames.emplace_back(piece.data(), piece.size());
  }
  message.set_size(bytes.size());
  // Counted before the frames are moved into the call.
  message.set_frames(frames.size());
  return AsyncCodetraceServiceStub().Upload(token, message, std::move(frames));
}

}  // namespace

bool announce_trace(uint64_t token, Reason reason) {
  pb::NotifyRequest message;
  set_reason(*message.mutable_request(), reason);
  return has_queue() && queued("send CT_REQUESTED", AsyncCodetraceServiceStub().Notify(token, message));
}

bool upload_trace(uint64_t token, Reason reason, const Trace& trace) {
  if (!has_queue()) return false;
  YLOG(Debug, "Allocate Code Trace additional data buffer {} bytes", trace.additional.bytes().size());
  if (!queued("send CT_HEADER", send_header(token, reason, trace))) return false;

  pb::UploadRequest message;
  // Marks the submessage as present though nothing in it is set. One message serves both uploads,
  // as send_bytes() overwrites its size and frame count.
  message.mutable_data();
  if (!queued("upload CT_DATA", send_bytes(token, message, trace.bytes()))) return false;
  message.mutable_add_data();
  return queued("upload CT_ADD_DATA", send_bytes(token, message, trace.additional.bytes()));
}

}  // namespace CT
