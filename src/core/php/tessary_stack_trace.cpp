#include "core/php/tessary_stack_trace.h"

#include <algorithm>

#include "core/php/tessary_function_registry.h"
#include "core/php/tessary_php_frame.h"

// This needs the headers above.
#include <zend_generators.h>

namespace Tessary {

namespace {

// The engine calls some internal functions without a frame, unless they are watched. `callee` is the
// function of the frame above `call`.
const zend_function* frameless_callee(const zend_execute_data& call, const zend_function* callee) {
  const zend_op* opline = ZEND_USER_CODE(call.func->type) ? current_opline(call) : nullptr;
  if (!opline || !ZEND_OP_IS_FRAMELESS_ICALL(opline->opcode)) return nullptr;
  return ZEND_FLF_FUNC(opline) == callee ? nullptr : ZEND_FLF_FUNC(opline);
}

// The generators that wait in `yield from` are not on the engine's stack: one placeholder stands for them
// all. Innermost first; none for any other frame.
std::vector<const zend_execute_data*> delegating_generators(const zend_execute_data& call) {
  std::vector<const zend_execute_data*> calls;
  if (call.func || Z_TYPE(call.This) != IS_OBJECT || Z_OBJCE(call.This) != zend_ce_generator) return calls;
  for (const auto* generator = reinterpret_cast<const zend_generator*>(Z_OBJ(call.This));
       generator->node.parent && generator->execute_data; generator = generator->node.parent) {
    calls.push_back(generator->execute_data);
  }
  std::reverse(calls.begin(), calls.end());
  return calls;
}

}  // namespace

StackTrace::StackTrace(const zend_execute_data* top, FunctionRegistry& functions, size_t max_frames) {
  max_frames = std::min(max_frames, kMaxFrames);
  const auto append = [&](const zend_function& function, uint32_t line, const zend_execute_data* call) {
    const PhpFunction& record = functions.find(function);
    if (frames_.size() < max_frames)
      frames_.push_back({record.get_full_name(), record.filename(), line, call});
  };

  const zend_function* callee = nullptr;
  for (const zend_execute_data* call = top; call && frames_.size() < max_frames;
       call = call->prev_execute_data) {
    for (const zend_execute_data* waiting : delegating_generators(*call)) {
      append(*waiting->func, current_line(*waiting), waiting);
    }
    if (!is_reported_call(*call)) continue;
    if (const zend_function* frameless = frameless_callee(*call, callee)) append(*frameless, 0, nullptr);
    append(*call->func, current_line(*call), call);
    callee = call->func;
  }
}

StackTrace StackTrace::from(const zend_execute_data* call) const {
  StackTrace rest;
  const auto first =
      std::find_if(frames_.begin(), frames_.end(), [&](const Frame& f) { return f.call == call; });
  rest.frames_.assign(first, frames_.end());
  if (rest.empty()) rest.frames_.push_back({.name = "???", .file = {}});
  return rest;
}

std::string StackTrace::dump() const {
  std::string text;
  for (size_t i = 0; i < frames_.size(); ++i) {
    const Frame& frame = frames_[i];
    text += fmt::format("\n\t#{}", i);
    if (!frame.file.empty()) text += fmt::format(" {}({}):", frame.file, frame.line);
    text += fmt::format(" {}", frame.name);
  }
  return text;
}

}  // namespace Tessary
