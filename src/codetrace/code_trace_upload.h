// Tells the daemon of a trace, and sends it. Nothing here waits, and what is queued is a copy. Request thread
// only.
#pragma once

#include <cstdint>

namespace CT {

class Trace;

// Why a trace is sent. A higher one is more specific.
enum class Reason : uint8_t { user, event, request, none };

// Each is false when a message could not be queued. `token` is that of the request.
bool announce_trace(uint64_t token, Reason reason);
bool upload_trace(uint64_t token, Reason reason, const Trace& trace);

}  // namespace CT
