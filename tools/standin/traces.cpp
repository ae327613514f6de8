/*
 * Gathers the pieces of a trace by request id until it is whole. A NotifyRequest brings the
 * header, UploadRequests the data and the additional data, and the upload with additional data
 * completes the trace, whatever else has come. Sizes that don't match are only noted by add;
 * decode throws for them later.
 */
#include "standin/traces.h"

#include "ycommon/yexception.h"

namespace standin {
namespace {

namespace codetrace = orvane::rpc::codetrace::v1;
using google::protobuf::DynamicCastToGenerated;

constexpr size_t kFrameSize = 4 << 20;
// A process that dies in mid-upload never completes its trace.
constexpr size_t kMaxIncomplete = 256;

bool join_frames(const codetrace::UploadRequest& upload, const zeromq::Frames& frames, std::string& bytes) {
  bool regular = true;
  for (const zeromq::msg_t& frame : frames) {
    // Each frame must be full but the last, which holds the rest: 10 MiB come as 4, 4 and 2. An
    // empty frame would equal a rest of 0, hence the first test.
    regular &= frame.size() != 0 && frame.size() == std::min(kFrameSize, upload.size() - bytes.size());
    bytes += frame.view();
  }
  return regular && frames.size() == upload.frames() && bytes.size() == upload.size();
}

}  // namespace

void UploadedTrace::decode(const std::function<void(const TraceRecord&)>& visit) const {
  // A trace that got no header has version 0, protobuf's default, and stops here.
  if (header.version() != 1) throw YException("there is no header of a known version");
  if (!frames_as_announced || data.size() != header.data_size() ||
      additional.size() != header.add_data_size()) {
    throw YException("the bytes that came are not those announced");
  }
  decode_trace({data, header.data_address()}, {additional, header.add_data_address()}, visit);
}

std::optional<UploadedTrace> Traces::add(const Notification& notification) {
  const auto* notify = DynamicCastToGenerated<codetrace::NotifyRequest>(&notification.message);
  const auto* upload = DynamicCastToGenerated<codetrace::UploadRequest>(&notification.message);
  if (!upload && !(notify && notify->has_header())) return std::nullopt;

  // Makes room before the lookup, so that `trace` does not refer to an entry that is then erased.
  if (incomplete_.size() > kMaxIncomplete) incomplete_.erase(incomplete_.begin());
  UploadedTrace& trace = incomplete_[notification.request_id];
  if (!upload) {
    trace.header = notify->header();
    return std::nullopt;
  }
  trace.frames_as_announced &=
      join_frames(*upload, notification.attachments, upload->has_add_data() ? trace.additional : trace.data);
  if (!upload->has_add_data()) return std::nullopt;
  // Takes the entry out of the map, so a later message with the same request id starts a new
  // trace.
  return std::move(incomplete_.extract(notification.request_id).mapped());
}

}  // namespace standin
