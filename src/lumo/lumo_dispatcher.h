// Runs the plugins' callables around the calls that they trace. The observer calls back only for a function
// that some plugin has named. Request thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "lumo/lumo_escape.h"
#include "lumo/lumo_traced_function.h"
#include "ycommon/ystring_map.h"

class LumoDispatcher {
 public:
  explicit LumoDispatcher(const LumoRequest& request) : request_(request) {}

  // Both take effect from the function's next call; a callable may use them while it runs.
  void addTrace(const std::shared_ptr<LumoTracedFunction>& trace);
  void addEnableTrigger(std::string_view name, LumoPlugin& plugin);

  // For a user function at its first call: has the observer call back if a plugin has named it.
  void bind(Tessary::PhpFunction& function);

  // The observer's callbacks. The second bails out when that is the only way to obey a callable's `exit`.
  void enterUserFunction(Tessary::PhpFrame& frame);
  void leaveUserFunction(Tessary::PhpFrame& frame);

 private:
  // What the plugins want of one function name, in the order in which they asked.
  struct Hooks {
    std::vector<std::weak_ptr<LumoTracedFunction>> traces;
    std::vector<LumoPlugin*> triggers;
  };
  struct Call;
  using Callable = LumoPhpCallback LumoTracedFunction::*;

  void log_added(std::string_view side, std::string_view name) const;
  Hooks& hooks_for(std::string_view name);
  void begin_call(Tessary::PhpFrame& frame, Hooks& hooks);
  void end_call(Tessary::PhpFrame& frame);
  void run_callables(Call& call, Callable which, std::string_view side);

  const LumoRequest& request_;
  YUtils::StringMap<Hooks> hooks_;
  LumoEscape escape_;
  bool in_callbacks_ = false;
};
