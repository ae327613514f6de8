// Owns the plugins of one request. Request thread only; destroying it can run PHP code, so that is done under
// the guard, by the end of the request's `rshutdown`.
#pragma once

#include <deque>
#include <string_view>

#include "lumo/lumo_dispatcher.h"
#include "lumo/lumo_plugin.h"

class LumoPluginManager {
 public:
  // Runs every lumo.php below `directory`. One that fails is logged, and harms neither the rest nor the page.
  static void loadPlugins(const std::string& directory);

  explicit LumoPluginManager(const LumoRequest& request) : dispatcher(request) {}
  ~LumoPluginManager();

  // Can bail out.
  LumoPlugin& createPluginInstance(zval* object, std::string_view name);

  LumoDispatcher dispatcher;

 private:
  std::deque<LumoPlugin> plugins_;
};
