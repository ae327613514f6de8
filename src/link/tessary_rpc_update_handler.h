// Writes a configuration that the daemon pushes into the store, if it is newer than the one held there.
// Sender thread only.
#pragma once

#include "yrpc/update_handler.h"

namespace Tessary::rpc {

class UpdateHandler final : public orvane::rpc::UpdateHandler {
 public:
  void reset_connection() override { last_update_id_ = 0; }
  bool update_hint(const orvane::wire::v1::UpdateHint& hint, Hint& wanted) override;
  void handle_update(const orvane::wire::v1::UpdateBatch& batch) override;

 private:
  uint64_t last_update_id_ = 0;
};

}  // namespace Tessary::rpc
