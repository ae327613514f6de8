#include "jq/jq_job_options.h"

#include "core/tessary_settings.h"
#include "ycommon/ylogger.h"

namespace Tessary::JQ {
namespace {

enum class Kind : uint8_t { Enumeration, Integer, Bool };

struct Rule {
  uint8_t key(JobOptions::Keys keys) const { return keys == JobOptions::Keys::OfJob ? job_key : queue_key; }
  bool takes(const AttrValue& value) const {
    return kind == Kind::Bool ? value.has_bool_value() : value.has_int_value();
  }

  uint8_t job_key;
  uint8_t queue_key;
  Kind kind;
  int32_t min;
  int32_t max;
};

constexpr int32_t kHighestPriority = 3;

// By option.
// clang-format off
constexpr Rule kRules[JobOptions::kCount] = {
    {JobAttr::Priority,         QueueAttr::DefaultPriority,         Kind::Enumeration, 0, kHighestPriority},
    {JobAttr::Timeout,          QueueAttr::DefaultTimeout,          Kind::Integer,     1, kMaxSeconds},
    {JobAttr::AllowedRetries,   QueueAttr::DefaultAllowedRetries,   Kind::Integer,     0, INT32_MAX},
    {JobAttr::RetryWaitTime,    QueueAttr::DefaultRetryWaitTime,    Kind::Integer,     0, kMaxSeconds},
    {JobAttr::MaxRetryWaitTime, QueueAttr::DefaultMaxRetryWaitTime, Kind::Integer,     1, kMaxSeconds},
    {JobAttr::RetryAlgorithm,   QueueAttr::DefaultRetryAlgorithm,   Kind::Enumeration, 0, 4},
    {JobAttr::PersistOutput,    QueueAttr::DefaultPersistOutput,    Kind::Enumeration, 0, 2},
    {JobAttr::ValidateSsl,      QueueAttr::DefaultValidateSsl,      Kind::Bool,        0, 1},
};
// clang-format on

// The daemon's integers need not lie in the range that scripts are held to.
std::optional<int32_t> read(const Rule& rule, const AttrValue& value) {
  if (rule.kind == Kind::Bool) return value.bool_value();
  if (rule.kind == Kind::Enumeration) return enumerator(value.int_value(), rule.max);
  return static_cast<int32_t>(value.int_value());
}

}  // namespace

JobOptions::JobOptions(const AttrList& attrs, Keys keys) {
  for_each_attr(attrs, [&](uint8_t key, const AttrValue& value) {
    for (size_t option = 0; option < kCount; ++option) {
      const Rule& rule = kRules[option];
      if (rule.key(keys) == key && rule.takes(value)) values_[option] = read(rule, value);
    }
  });
}

void JobOptions::to_protobuf(AttrList& attrs, Keys keys) const {
  for (size_t option = 0; option < kCount; ++option) {
    const std::optional<int32_t>& value = values_[option];
    if (!value) continue;
    AttrValue& written = attr(attrs, kRules[option].key(keys));
    if (kRules[option].kind == Kind::Bool) {
      written.set_bool_value(*value != 0);
    } else {
      written.set_int_value(*value);
    }
  }
}

bool JobOptions::set(Option option, int64_t value) {
  const Rule& rule = kRules[option];
  if (rule.kind == Kind::Enumeration) value = static_cast<uint8_t>(value);
  if (value < rule.min || value > rule.max) return false;
  values_[option] = static_cast<int32_t>(value);
  return true;
}

QueueDefinition::QueueDefinition(const AttrList& attrs)
    : default_job_options(JobOptions(attrs, JobOptions::Keys::OfQueue)) {
  for_each_attr(attrs, [&](uint8_t key, const AttrValue& value) {
    if (key > QueueAttr::Key_MAX || value.value_case() == AttrValue::VALUE_NOT_SET ||
        value.has_array_value()) {
      YLOG(Warning, "Invalid queue attribute {}", key);
    } else if (key == QueueAttr::Priority && !(value.has_int_value() && set_priority(value.int_value()))) {
      YLOG(Warning, "Invalid queue priority value");
    }
  });
}

void QueueDefinition::to_protobuf(AttrList& attrs) const {
  if (priority_) attr(attrs, QueueAttr::Priority).set_int_value(*priority_);
  if (default_job_options) default_job_options->to_protobuf(attrs, JobOptions::Keys::OfQueue);
}

bool QueueDefinition::set_priority(int64_t value) {
  const std::optional<int32_t> priority = enumerator(value, kHighestPriority);
  if (priority) priority_ = priority;
  return priority.has_value();
}

}  // namespace Tessary::JQ
