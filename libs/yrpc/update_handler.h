// Receives what the daemon pushes. A client calls it on the thread that uses the client.
#pragma once

#include <cstdint>

#include "orvane/wire/v1/wire.pb.h"

namespace orvane::rpc {

class UpdateHandler {
 public:
  static constexpr uint32_t kConfigChanged = 1;

  struct Hint {
    uint64_t previous_update_id = 0;
    uint32_t flags = 0;
  };

  virtual ~UpdateHandler() = default;

  // The ids of the hints that follow have nothing to do with those before.
  virtual void reset_connection() = 0;

  // True asks the daemon for the updates that `wanted` describes.
  virtual bool update_hint(const wire::v1::UpdateHint& hint, Hint& wanted) = 0;

  virtual void handle_update(const wire::v1::UpdateBatch& batch) = 0;
};

}  // namespace orvane::rpc
