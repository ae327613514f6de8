// The inspector's part of one request. Every request has one, but only an admitted request builds or
// registers anything. Request thread only.
#pragma once

#include <string_view>

#include "core/tessary_request.h"
#include "lumo/lumo_access_manager.h"

namespace orvane::rpc::lumo::v1 {
class NotifyRequest;
}

class LumoRequest {
 public:
  explicit LumoRequest(Tessary::Request& owner);
  LumoRequest(const LumoRequest&) = delete;
  LumoRequest& operator=(const LumoRequest&) = delete;
  ~LumoRequest();

  void rinit();
  void rshutdown();

  // Stamps and queues a message. A failure is logged under `kind`, such as "LUMO_FUNCTIONS".
  void notify(std::string_view kind, orvane::rpc::lumo::v1::NotifyRequest& message) const;

  Tessary::Request& request;
  // The request was admitted.
  bool active = false;

 private:
  void start_collectors();

  LumoAccessManager access_;
};
