// One plugin's trace of one function, and its part in a call of that function. Request thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "core/php/yval.h"

class LumoPlugin;
class LumoRequest;

// A counted reference to an object, or to none, that keeps the cycle collector from taking the object for a
// possible root of garbage while it is held. Held, it cannot be garbage; but each reference that the script
// drops meanwhile would leave it in the collector's buffer, and a root of ours there changes the order in
// which the script's own garbage is destroyed. An object stays hidden until the last of its holders lets go;
// one that was hidden before the first stays so.
class LumoUnrooted {
 public:
  explicit LumoUnrooted(zend_object* object);
  LumoUnrooted(LumoUnrooted&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)), hidden_(other.hidden_) {}
  LumoUnrooted(const LumoUnrooted&) = delete;
  LumoUnrooted& operator=(const LumoUnrooted&) = delete;
  // Can run the script's destructor.
  ~LumoUnrooted();

  // For the end of a request, whose holders may have been left behind by a cut-short end.
  static void forget_all();

 private:
  zend_object* object_;
  // Counted among the holders that keep it hidden.
  bool hidden_ = false;
};

// One reference to a PHP callable, or to none. It is resolved where the plugin named it, so it may be
// private.
class LumoPhpCallback {
 public:
  // Takes over a cache that argument parsing has filled, or left empty for null.
  explicit LumoPhpCallback(const zend_fcall_info_cache& parsed);
  LumoPhpCallback(LumoPhpCallback&& other) noexcept
      : callable_(std::exchange(other.callable_, {})),
        object_(std::move(other.object_)),
        closure_(std::move(other.closure_)) {}
  ~LumoPhpCallback();

  explicit operator bool() const { return ZEND_FCC_INITIALIZED(callable_); }

  // Under the guard. What the callable throws is left pending.
  void operator()(const zval* context, const zval* storage) const;

 private:
  zend_fcall_info_cache callable_;
  LumoUnrooted object_;
  LumoUnrooted closure_;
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
  LumoStorage(LumoStorage&& other) noexcept
      : reference_(std::move(other.reference_)), own_(std::exchange(other.own_, nullptr)) {}
  LumoStorage& operator=(LumoStorage&& other) noexcept {
    std::swap(reference_, other.reference_);
    std::swap(own_, other.own_);
    return *this;
  }
  ~LumoStorage();

  // A PHP reference.
  zval* get() const { return reference_.get(); }

  void report(const LumoRequest& request, const std::string& plugin_name) const;

 private:
  YVal reference_;
  // The array that it starts with, hidden from the cycle collector as the call context is.
  zend_array* own_ = nullptr;
};
