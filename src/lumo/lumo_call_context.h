// The array that describes one traced call to the plugins' callables. Request thread only; everything here
// uses request memory, so it is called, and the context destroyed, under the guard.
#pragma once

#include "core/php/tessary_php_frame.h"

class LumoCallContext {
 public:
  explicit LumoCallContext(Tessary::PhpFrame& frame) : frame_(frame) {}
  LumoCallContext(const LumoCallContext&) = delete;
  LumoCallContext& operator=(const LumoCallContext&) = delete;
  ~LumoCallContext();

  // At the call's entry. The body of a script gets no context.
  void prepare();
  bool isPrepared() const { return array_.is_defined(); }

  // At its end. `exception` is the throwable that ends it, if one does.
  void update(zend_object* exception);

  // The array, with `plugin` as its "extension". Only when prepared.
  zval* for_plugin(const YVal& plugin);

 private:
  void separate();
  YVal collectLocals() const;

  Tessary::PhpFrame& frame_;
  YVal array_;
  bool wants_locals_ = false;
};
