// One plugin's trace of one function, and its part in a call of that function. Request thread only.
#pragma once

#include <memory>
#include <string>

#include "core/php/yval.h"

class LumoPlugin;
class LumoRequest;

// One reference to a PHP callable, or to none. It is resolved where the plugin named it, so it may be
// private.
class LumoPhpCallback {
 public:
  // Takes over a cache that argument parsing has filled, or left empty for null.
  explicit LumoPhpCallback(const zend_fcall_info_cache& parsed);
  LumoPhpCallback(LumoPhpCallback&& other) noexcept : callable_(std::exchange(other.callable_, {})) {}
  ~LumoPhpCallback();

  explicit operator bool() const { return ZEND_FCC_INITIALIZED(callable_); }

  // Under the guard. What the callable throws is left pending.
  void operator()(const zval* context, const zval* storage) const;

 private:
  zend_fcall_info_cache callable_;
};

// Shared by its plugin, until that untraces it, and by the calls in progress.
struct LumoTracedFunction {
  LumoPlugin& plugin;
  std::string name;
  LumoPhpCallback enter;
  LumoPhpCallback leave;
};

// The $storage that a trace's callables share during one call. Made and destroyed under the guard.
class LumoStorage {
 public:
  LumoStorage();

  // A PHP reference.
  zval* get() const { return reference_.get(); }

  void report(const LumoRequest& request, const std::string& plugin_name) const;

 private:
  YVal reference_;
};
