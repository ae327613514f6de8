// One watched call in progress, and its arguments. Valid only inside the call observer's callbacks, on the
// request thread; the address stays the same from the call's enter to its leave.
#pragma once

#include <cstdint>

#include "core/php/engine.h"
#include "core/php/tessary_php_function.h"
#include "core/php/yval.h"

namespace Tessary {

// Whether an engine frame is a call as we report them. The engine's placeholders are not, nor are
// trampolines and the closures made from internal functions.
inline bool is_reported_call(const zend_execute_data& call) {
  const zend_function* function = call.func;
  if (!function || function->common.fn_flags & ZEND_ACC_CALL_VIA_TRAMPOLINE) return false;
  if (ZEND_USER_CODE(function->type)) return function->op_array.filename && function->op_array.opcodes;
  return function->common.function_name && !(function->common.fn_flags & ZEND_ACC_FAKE_CLOSURE);
}

// The instruction that a frame of user code is at; null when the JIT left it with none of its own.
inline const zend_op* current_opline(const zend_execute_data& call) {
  const zend_op_array& code = call.func->op_array;
  const zend_op* opline = call.opline == EG(exception_op) ? EG(opline_before_exception) : call.opline;
  return opline >= code.opcodes && opline < code.opcodes + code.last ? opline : nullptr;
}

// 0 for an internal function.
inline uint32_t current_line(const zend_execute_data& call) {
  const zend_op* opline = ZEND_USER_CODE(call.func->type) ? current_opline(call) : nullptr;
  return opline ? opline->lineno : 0;
}

class PhpFrame : public PhpResourceStorage {
 public:
  // False once the call was ended by force: the engine has abandoned it, and it has no engine frame, object,
  // arguments or result any more.
  bool is_live() const { return live_; }
  zend_execute_data* execute_data() const { return live_ ? call_ : nullptr; }

  // The engine frame of the caller, watched or not; null for the first call and when not live.
  const zend_execute_data* caller() const {
    const zend_execute_data* call = live_ ? call_->prev_execute_data : nullptr;
    while (call && !is_reported_call(*call)) call = call->prev_execute_data;
    return call;
  }

  // Null unless the call has an object.
  zval* this_value() const { return live_ && Z_TYPE(call_->This) == IS_OBJECT ? &call_->This : nullptr; }

  // In a leave callback: the result, with a reference resolved; null when there is none, as after
  // an exception.
  zval* return_value() const {
    zval* value = return_value_;
    if (!value || Z_ISUNDEF_P(value)) return nullptr;
    ZVAL_DEREF(value);
    return value;
  }

  // In a leave callback of a timed call: its inclusive time, and its own (see CallStats). The time that its
  // fiber spent suspended is in neither.
  YTime::Duration duration() const { return duration_; }
  YTime::Duration own_time() const { return own_time_; }

  // In a leave callback of a timed call: no other call of the function is in progress around this one.
  bool is_outermost() const { return function->stats.depth == 0; }

  // From an enter callback: keeps the engine from moving a returned variable out of the frame, so that the
  // arguments and locals are whole at the call's end.
  void keep_variables();

  PhpFunction* function = nullptr;

 private:
  friend class CallStack;
  friend class ExecHandler;

  // The nearest watched call below this one.
  PhpFrame* parent_ = nullptr;
  zend_execute_data* call_ = nullptr;
  zval* return_value_ = nullptr;
  YTime::Timestamp start_{};
  YTime::Duration duration_{};
  YTime::Duration own_time_{};
  bool live_ = false;
  bool clock_running_ = false;
  bool leaving_ = false;
};

// A view of the arguments of a call; it copies and allocates nothing. Script bodies and calls that are not
// live have none.
class PhpFuncCallArgs {
 public:
  // With `deref`, an argument passed by reference is given as the value it refers to.
  PhpFuncCallArgs(const PhpFrame& frame, bool deref) : PhpFuncCallArgs(frame.execute_data(), deref) {}
  PhpFuncCallArgs(const zend_execute_data* call, bool deref) : call_(call), deref_(deref) {
    if (!call_ || ZEND_CALL_INFO(call_) & ZEND_CALL_CODE) return;
    count_ = ZEND_CALL_NUM_ARGS(call_);
    if (ZEND_CALL_INFO(call_) & ZEND_CALL_HAS_EXTRA_NAMED_PARAMS) named_ = call_->extra_named_params;
  }

  uint32_t count() const { return count_; }

  // Whether the argument was passed to a #[\SensitiveParameter].
  bool is_sensitive(uint32_t index) const { return call_->func->common.attributes && has_attribute(index); }

  // Null from `count()` on. A sensitive argument, and one that the function has unset, is PHP's null.
  zval* arg(uint32_t index) const {
    if (index >= count_) return nullptr;
    return is_sensitive(index) ? &EG(uninitialized_zval) : slot(index);
  }

  // The extra arguments passed by name, which only a variadic parameter takes, in the order passed; they come
  // after the others. Null when there are none.
  zend_array* named() const { return named_; }
  uint32_t named_count() const { return named_ ? zend_hash_num_elements(named_) : 0; }
  // Whether they went to a #[\SensitiveParameter].
  bool named_are_sensitive() const { return is_sensitive(call_->func->common.num_args); }
  // Calls `visit(const zend_string* name, zval* value)` for each of them.
  template <typename Visit>
  void for_each_named(const Visit& visit) const {
    if (!named_) return;
    const zend_string* name = nullptr;
    zval* value = nullptr;
    ZEND_HASH_MAP_FOREACH_STR_KEY_VAL(named_, name, value) {
      if (deref_) ZVAL_DEREF(value);
      visit(name, value);
    }
    ZEND_HASH_FOREACH_END();
  }

  // The arguments as a PHP array, as debug_backtrace() gives them: a list, and then the named ones under
  // their names; each sensitive one wrapped in an OrvaneSensitiveValue. Allocates request memory: call it
  // guarded.
  YVal get_function_call_args() const;

 private:
  bool has_attribute(uint32_t index) const;

  zval* slot(uint32_t index) const {
    const zend_function& function = *call_->func;
    // The engine moves the extra arguments of user code behind its variables and temporaries.
    if (ZEND_USER_CODE(function.type) && index >= function.op_array.num_args) {
      index += function.op_array.last_var + function.op_array.T - function.op_array.num_args;
    }
    zval* value = ZEND_CALL_VAR_NUM(call_, index);
    if (Z_ISUNDEF_P(value)) return &EG(uninitialized_zval);
    if (deref_) ZVAL_DEREF(value);
    return value;
  }

  const zend_execute_data* call_;
  zend_array* named_ = nullptr;
  uint32_t count_ = 0;
  bool deref_;
};

}  // namespace Tessary
