// The attribute lists in which jobs and queues travel.
#pragma once

#include <cstdint>
#include <optional>

#include "orvane/rpc/jobqueue/v1/jobqueue.pb.h"

namespace Tessary::JQ {

namespace proto = orvane::rpc::jobqueue::v1;
using AttrValue = orvane::rpc::php::v1::YVal;
using proto::AttrList;
using proto::JobAttr;
using proto::QueueAttr;

// Adds the attribute if it is missing.
inline AttrValue& attr(AttrList& attrs, uint32_t key) {
  return (*attrs.mutable_values())[key];
}

// Calls `visit(key, value)` with the low 8 bits of each key.
template <typename Visitor>
void for_each_attr(const AttrList& attrs, const Visitor& visit) {
  for (const auto& [key, value] : attrs.values()) visit(static_cast<uint8_t>(key), value);
}

// Only the low 8 bits count, whether the number comes from a script or from the daemon. Nothing for a number
// beyond `last`.
template <typename E>
std::optional<E> enumerator(int64_t number, E last) {
  const auto low = static_cast<uint8_t>(number);
  if (low > static_cast<uint8_t>(last)) return {};
  return static_cast<E>(low);
}

}  // namespace Tessary::JQ
