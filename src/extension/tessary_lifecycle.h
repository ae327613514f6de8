// Builds the features and takes them through the steps of the process and of each request. The only code that
// knows them all. Called by the engine's entries, on the request thread.
#pragma once

#include <memory>
#include <optional>

#include "codetrace/code_trace_request.h"
#include "core/tessary_globals.h"
#include "jq/jq_module.h"
#include "lumo/lumo_request.h"
#include "monitor/monitor_request.h"

namespace Tessary {

class Lifecycle {
 public:
  bool minit(int module_number);
  void mshutdown();

  // Before the engine is ready to allocate objects or run code.
  void activate();
  void rinit();
  // The last step at which a feature may hold PHP arrays and objects, or send a message.
  void rshutdown();
  void deactivate();

  Globals globals;

 private:
  std::optional<CT::Request> code_trace_;
  std::optional<JQ::Module> job_queue_;
  std::unique_ptr<LumoRequest> lumo_;
  std::unique_ptr<Monitor::Request> monitor_;
};

}  // namespace Tessary
