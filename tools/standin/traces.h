// Puts together the three messages that carry a code trace.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "orvane/rpc/codetrace/v1/codetrace.pb.h"
#include "standin/notification.h"
#include "standin/trace_decoder.h"

namespace standin {

struct UploadedTrace {
  // Throws YException if the messages or the bytes are not what they should be.
  void decode(const std::function<void(const TraceRecord&)>& visit) const;

  orvane::rpc::codetrace::v1::Header header;
  std::string data;
  std::string additional;
  bool frames_as_announced = true;
};

class Traces {
 public:
  // The trace that this message completes, if it does.
  std::optional<UploadedTrace> add(const Notification& notification);

 private:
  // By request id.
  std::map<uint64_t, UploadedTrace> incomplete_;
};

}  // namespace standin
