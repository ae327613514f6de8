// Reads a code trace as docs/trace-format.md describes it, and trusts none of it. It shares no code with the
// recorder, so that each checks the other.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace standin {

// Its strings are bytes, which need not be UTF-8.
using TraceRecord = nlohmann::ordered_json;

struct TracePart {
  std::string_view bytes;
  uint64_t address = 0;
};

// Hands over the records in order. Throws YException at the first thing that the format does not allow.
void decode_trace(TracePart data, TracePart additional, const std::function<void(const TraceRecord&)>& visit);

}  // namespace standin
