/*
 * Turns the ticks in a finished trace into times, and drops and reports the record that did not
 * fit. Both rely on the header word at the start of each record, with type and flags in the low 8
 * bits and the length of the rest above them. kTypeNames is indexed by CheckpointType, so a new
 * type needs its name at the same position.
 */
#include "codetrace/code_trace_checkpoint.h"

#include <array>

#include "ycommon/ylogger.h"

namespace CT {
namespace {

// clang-format off
constexpr std::array kTypeNames = {
    "STARTUP", "SHUTDOWN",
    "FUNCTION_CALL", "METHOD_CALL", "FUNCTION_RETURN", "FUNCTION_EXCEPTION",
    "INCLUDE_CALL", "INCLUDE_RETURN", "INCLUDE_EXCEPTION",
    "SAPI_WRITE_START", "SAPI_WRITE_END", "SAPI_FLUSH", "SAPI_HEADER", "SAPI_SEND_HEADERS",
    "SCRIPT_EXIT", "SCRIPT_ERROR", "CRASH", "USER_EVENT"};
// clang-format on

}  // namespace

// Steps from header to header, so the records must lie without gaps. A header of 0x0c20 has a
// length of 12 and the time flag, so the next record starts 4 + 12 = 16 bytes on.
void Trace::resolve_times() {
  clock_.stop();
  uint32_t header = 0;
  for (char* record = start_; record != cursor_; record += sizeof header + (header >> 8)) {
    std::memcpy(&header, record, sizeof header);
    if (!(header & Checkpoint::kHasTime)) continue;
    uint64_t ticks = 0;
    std::memcpy(&ticks, record + sizeof header, sizeof ticks);
    const YTime::Parts time = YTime::split(clock_.to_time(ticks));
    // The time is the first optional field, so it sits right after the header. It overwrites the
    // ticks and the zero word that store_time put there.
    MemBuf::Transaction(record + sizeof header, header >> 8).store(time.seconds, time.nanoseconds);
  }
}

// The cursor was not moved for the refused record, so only its additional items need to be
// dropped. The index may still hold their addresses, which is why the trace must be closed to
// further records.
void Trace::overflow(CheckpointType type, bool record_fitted, size_t additional_size) {
  open_ = false;
  truncated_ = true;
  additional.truncate(additional_size);
  const char* const name = kTypeNames[static_cast<size_t>(type)];
  // A larger buffer helps only when the buffer was what ran out.
  if (record_fitted) {
    limit_ = Limit::AdditionalData;
    YLOG(Info, "Failed to store {} Code Trace checkpoint (additional data reached its limit of {} bytes)",
         name, additional.limit());
  } else if (static_cast<size_t>(end_ - cursor_) > kMaxRecordSize) {
    // There was room for a record of the greatest size, so the length field was the limit and not
    // the buffer.
    limit_ = Limit::RecordLength;
    YLOG(Info, "Failed to store {} Code Trace checkpoint (record longer than its limit of {} bytes)", name,
         kMaxRecordLength);
  } else {
    const bool header_fitted = static_cast<size_t>(end_ - cursor_) >= sizeof(uint32_t);
    YLOG(Info, "Failed to {} {} Code Trace checkpoint (buffer size {} bytes, allocated {} bytes)",
         header_fitted ? "store" : "create", name, bytes().size(), capacity());
  }
}

void Trace::log_overflow() const {
  switch (limit_) {
    case Limit::AdditionalData:
      YLOG(Info, "Code Trace additional data reached its limit of {} bytes", additional.limit());
      return;
    case Limit::RecordLength:
      YLOG(Info, "Code Trace record longer than its limit of {} bytes", kMaxRecordLength);
      return;
    case Limit::Buffer:
      break;
  }
  // SHUTDOWN is not written yet when close calls this, so its size is added below.
  const size_t used = bytes().size();
  YLOG(Info, "Code Trace buffer overflow at size {} bytes (allocated {} bytes)", used, capacity());
  YLOG(Debug, "Required buffer size {} bytes (allocated {}) for TIME_SHUTDOWN checkpoint",
       used + kShutdownSize, capacity());
}

}  // namespace CT
