// A copy of the call stack at one moment, innermost call first. It is read from the engine's own frames, so
// it shows every call, watched or not. Request thread only; valid until the request is over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/php/engine.h"

namespace Tessary {

class FunctionRegistry;

class StackTrace {
 public:
  struct Frame {
    // The function's full name.
    std::string_view name;
    // Where the call is at; for user code only.
    std::string_view file;
    uint32_t line = 0;
    // For its arguments; to be followed only before the script goes on. Null when the call has no frame.
    const zend_execute_data* call = nullptr;
  };

  // Runaway recursion makes millions of frames before it meets the memory limit.
  static constexpr size_t kMaxFrames = 65536;

  StackTrace() = default;
  StackTrace(const zend_execute_data* top, FunctionRegistry& functions, size_t max_frames = kMaxFrames);

  // The part from `call` outwards; a lone "???" when `call` is not in the trace.
  StackTrace from(const zend_execute_data* call) const;

  bool empty() const { return frames_.empty(); }
  std::span<const Frame> frames() const { return frames_; }

  // One line for each frame, for the log.
  std::string dump() const;

 private:
  std::vector<Frame> frames_;
};

}  // namespace Tessary
