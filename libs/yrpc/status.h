// The result of every operation towards the daemon. A plain value.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::rpc {

struct Status {
  static constexpr uint32_t kOk = 1;
  // Also for what does not exist, or exists already.
  static constexpr uint32_t kInvalidArgument = 5;
  static constexpr uint32_t kNotImplemented = 6;
  // The daemon cannot be reached, does not answer in time or makes no sense.
  static constexpr uint32_t kNetworkError = 7;
  // There is no room for the message now.
  static constexpr uint32_t kBusy = 8;
  static constexpr uint32_t kInternalError = 9;

  static Status not_implemented() { return {kNotImplemented, "Method is not implemented"}; }
  static Status queue_full() { return {kBusy, "yent-rpc queue full"}; }
  static Status no_client() { return {kInternalError, "Client is not initialized"}; }

  bool ok() const { return code == kOk; }

  // The daemon may answer with codes that have no name here.
  uint32_t code = kOk;
  std::string message{};
};

}  // namespace orvane::rpc
