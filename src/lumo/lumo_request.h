// The inspector's part of one request. Every request has one, but only an admitted request builds or
// registers anything. Request thread only.
#pragma once

#include <memory>
#include <string_view>

#include "core/tessary_request.h"
#include "lumo/lumo_access_manager.h"
#include "lumo/lumo_error_handler.h"
#include "lumo/lumo_functions.h"

class LumoPluginManager;

namespace orvane::rpc::lumo::v1 {
class NotifyRequest;
}

namespace Lumo::Sql {
class Queries;
}

class LumoRequest {
 public:
  static void minit(int module_number);
  static void mshutdown();

  explicit LumoRequest(Tessary::Request& owner);
  LumoRequest(const LumoRequest&) = delete;
  LumoRequest& operator=(const LumoRequest&) = delete;
  ~LumoRequest();

  void rinit();
  void rshutdown();

  // Stamps and queues a message. A failure is logged under `kind`, such as "LUMO_FUNCTIONS".
  void notify(std::string_view kind, orvane::rpc::lumo::v1::NotifyRequest& message) const;

  // For the messages of which a request can make any number. They leave room in the queue for the reports at
  // its end; the first one to be dropped is logged.
  bool has_room_for(std::string_view kind) const;

  const LumoFunctions& functions() const { return functions_; }

  // Made on first use, also in a request that is not inspected, where no callable ever runs. Null once the
  // plugins have been let go of.
  LumoPluginManager* plugins();

  Tessary::Request& request;
  // The request was admitted.
  bool active = false;

 private:
  void start_collectors();
  void watch_calls();
  void release_plugins();
  void reportRShutdown() const;

  LumoAccessManager access_;
  Lumo::ErrorHandler errors_{*this};
  LumoFunctions functions_;
  std::unique_ptr<LumoPluginManager> plugins_;
  bool plugins_released_ = false;
  std::unique_ptr<Lumo::Sql::Queries> sql_;
};
