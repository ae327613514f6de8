// Carries an exception that a plugin's callable threw, or its `exit`, out to the script. Request thread only.
//
// The engine does not expect a call observer to throw. After an entry it runs the function's body whatever is
// pending, unless it is interrupted. Code made by the JIT may overlook an exception at a return:
// there `exit` becomes a bailout, and an exception waits for the next interrupt check.
#pragma once

#include "core/php/tessary_php_frame.h"

class LumoEscape {
 public:
  static void minit();
  static void mshutdown();
  // Gives up the wait for an interrupt, before the plugins are let go of.
  static void cancel();

  // Under the guard, after a callable: takes over what it left pending. An exception gives way to one that
  // came first, and is dropped unless `may_throw`.
  void take_pending(bool may_throw);

  bool is_exit() const { return held_.is_defined() && zend_is_unwind_exit(Z_OBJ_P(held_.get())); }

  // The last steps of the observer's callbacks. The second can bail out, so its caller must hold nothing.
  void deliver_at_enter(const Tessary::PhpFrame& frame);
  void deliver_at_leave(const Tessary::PhpFrame& frame);

 private:
  static void on_interrupt(zend_execute_data* call);

  void raise();
  void defer();

  YVal held_;
};
