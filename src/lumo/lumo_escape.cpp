#include "lumo/lumo_escape.h"

#include <utility>

#include "core/php/tessary_guard.h"

namespace {

// The one that has asked for an interrupt.
LumoEscape* waiting = nullptr;
void (*previous_interrupt)(zend_execute_data*) = nullptr;

// A call that the engine made from C is left through a check that the JIT does not replace.
bool may_be_jitted(const zend_execute_data& call) {
  if (ZEND_CALL_INFO(&call) & ZEND_CALL_TOP) return false;
  const zend_string* mode = zend_ini_str(ZEND_STRL("opcache.jit"), /*orig=*/true);
  return mode && !zend_string_equals_literal_ci(mode, "disable");
}

}  // namespace

// The JIT looks for an interrupt function only once, as it starts.
void LumoEscape::minit() {
  previous_interrupt = std::exchange(zend_interrupt_function, on_interrupt);
}

void LumoEscape::mshutdown() {
  if (zend_interrupt_function == on_interrupt) zend_interrupt_function = previous_interrupt;
}

void LumoEscape::cancel() {
  waiting = nullptr;
}

void LumoEscape::take_pending(bool may_throw) {
  if (!EG(exception)) return;
  if (!zend_is_unwind_exit(EG(exception)) && (!may_throw || held_.is_defined())) return;
  YVal thrown;
  ZVAL_OBJ(thrown.get(), std::exchange(EG(exception), nullptr));
  held_ = std::move(thrown);
}

void LumoEscape::deliver_at_enter(const Tessary::PhpFrame& frame) {
  if (!held_.is_defined()) return;
  zend_execute_data& call = *frame.execute_data();
  if (!(ZEND_CALL_INFO(&call) & ZEND_CALL_GENERATOR)) return defer();
  // As from the `yield`: the next instruction may be in the middle of building a call.
  if (!EG(exception)) --call.opline;
  raise();
  zend_rethrow_exception(&call);
}

void LumoEscape::deliver_at_leave(const Tessary::PhpFrame& frame) {
  if (!held_.is_defined()) return;
  if (!frame.is_live()) {
    Tessary::guarded([this] { held_ = {}; });
  } else if (EG(exception) || !may_be_jitted(*frame.execute_data())) {
    raise();
  } else if (is_exit()) {
    held_ = {};
    zend_bailout();
  } else {
    defer();
  }
}

// Only `exit` displaces what is already pending.
void LumoEscape::raise() {
  if (!EG(exception) || is_exit()) {
    zend_object* displaced = std::exchange(EG(exception), Z_OBJ_P(held_.get()));
    ZVAL_UNDEF(held_.get());
    if (!displaced) return;
    ZVAL_OBJ(held_.get(), displaced);
  }
  Tessary::guarded([this] { held_ = {}; });
}

void LumoEscape::defer() {
  waiting = this;
  zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
}

void LumoEscape::on_interrupt(zend_execute_data* call) {
  if (previous_interrupt) previous_interrupt(call);
  if (!waiting || !waiting->held_.is_defined() || !call || Tessary::inside_guarded_call()) return;
  const bool in_user_code = call->func && ZEND_USER_CODE(call->func->type);
  // The engine would take a half-built call's next argument for passed. The next traced call asks again.
  if (in_user_code && call->call) return;
  Tessary::shielded([] { std::exchange(waiting, nullptr)->raise(); });
  if (in_user_code) zend_rethrow_exception(call);
}
