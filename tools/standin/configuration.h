// The configuration to push, kept in step with a file of the form {"namespace": {"key": value}}.
//
// Its id is the number of the clock tick in which it was read. So ids go up across restarts although nothing
// is stored, and they stay below 2^31, beyond which a new process would not take them, until 2039.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "orvane/rpc/config/v1/config.pb.h"

namespace standin {

class Configuration {
 public:
  using Values = orvane::rpc::config::v1::Values;

  static constexpr std::chrono::milliseconds kTick{200};

  // Empty without a path. Throws when the file is missing or wrong. Waits for the next tick, because an
  // earlier run may have used this one. A public key that is not empty is added to what the file holds.
  Configuration(std::string path, std::string public_key);

  // Reads the file, at most once a tick. True when values() has changed: a wrong file is only reported.
  bool refresh();

  const Values& values() const { return values_; }

 private:
  std::optional<std::string> read() const;
  void load();

  std::string path_;
  std::string public_key_;
  std::optional<std::string> text_;
  int64_t tick_ = 0;
  Values values_;
};

}  // namespace standin
