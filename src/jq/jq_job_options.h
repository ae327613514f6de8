// How a job is to be run, and what a queue is made with. Whatever is unset is not sent, which leaves it to
// the daemon. Plain values.
#pragma once

#include <array>

#include "jq/jq_attrs.h"

namespace Tessary::JQ {

class JobOptions {
 public:
  enum Option : uint8_t {
    Priority,
    Timeout,
    AllowedRetries,
    RetryWaitTime,
    MaxRetryWaitTime,
    RetryAlgorithm,
    PersistOutput,
    ValidateSsl,
  };
  static constexpr size_t kCount = ValidateSsl + 1;

  // A queue carries options as the defaults of its jobs, under keys of their own.
  enum class Keys : uint8_t { OfJob, OfQueue };

  JobOptions() = default;
  JobOptions(const AttrList& attrs, Keys keys);

  void to_protobuf(AttrList& attrs, Keys keys) const;

  std::optional<int32_t> get(Option option) const { return values_[option]; }

  // False, with nothing changed, for a value outside the option's range.
  [[nodiscard]] bool set(Option option, int64_t value);

 private:
  std::array<std::optional<int32_t>, kCount> values_;
};

class QueueDefinition {
 public:
  QueueDefinition() = default;
  explicit QueueDefinition(const AttrList& attrs);

  void to_protobuf(AttrList& attrs) const;

  std::optional<int32_t> priority() const { return priority_; }

  // False, with nothing changed, for what is no priority.
  [[nodiscard]] bool set_priority(int64_t value);

  std::optional<JobOptions> default_job_options;

 private:
  std::optional<int32_t> priority_;
};

}  // namespace Tessary::JQ
