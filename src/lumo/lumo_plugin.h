// What stands behind one object of the PHP class LumoPlugin. It lives until the request's end, and keeps that
// object alive so long. Request thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lumo/lumo_traced_function.h"
#include "ycommon/ystring_map.h"

class LumoDispatcher;

// A function name may start with a backslash.
class LumoPlugin {
 public:
  static void minit(int module_number);

  // Null for an object that is not linked to a living plugin of its own, such as a clone.
  static LumoPlugin* of(zend_object* object);

  LumoPlugin(LumoDispatcher& dispatcher, const zval* php_object, std::string_view plugin_name,
             size_t position);
  LumoPlugin(const LumoPlugin&) = delete;
  LumoPlugin& operator=(const LumoPlugin&) = delete;

  // Lets the PHP object find this plugin, through its property "_objectData". Can bail out.
  void link();
  // Makes the PHP object inert. Must come before the destructor, which can run PHP code.
  void unlink() const;

  bool traceFunction(std::string_view function, LumoPhpCallback enter, LumoPhpCallback leave);
  bool untraceFunction(std::string_view function);
  bool hasTraceFunction(std::string_view function) const;
  void setEnabledAfter(std::string_view function);

  // The function given to setEnabledAfter was called.
  void trigger();
  // Whether a call that starts now is traced.
  bool follows(const LumoTracedFunction& trace) const { return enabled && traced_.contains(trace.name); }

  const YVal object;
  const std::string name;
  // In the order of creation.
  const size_t rank;
  bool enabled = false;

 private:
  LumoDispatcher& dispatcher_;
  const LumoUnrooted unrooted_;
  YVal resource_;
  YUtils::StringMap<std::shared_ptr<LumoTracedFunction>> traced_;
  // These live on while a call of theirs is in progress.
  YUtils::StringMap<std::weak_ptr<LumoTracedFunction>> untraced_;
};
