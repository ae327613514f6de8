/*
 * Decides which pushed configurations to ask for and which to write into the store. update_hint()
 * compares a hint with the last one seen on this connection and says from which id to fetch;
 * handle_update() then parses each payload and applies it if its CONF ID is ahead of the stored
 * one. The two ids are unrelated: the first is forgotten with the connection, the second lives in
 * the store.
 */
#include "link/tessary_rpc_update_handler.h"

#include <utility>

#include "link/tessary_config.h"
#include "orvane/rpc/config/v1/config.pb.h"
#include "ycommon/ylogger.h"

namespace Tessary::rpc {
namespace {

using orvane::rpc::config::v1::KeyValue;
using orvane::rpc::config::v1::Values;

YVariant to_variant(const KeyValue& entry) {
  switch (entry.value_case()) {
    case KeyValue::kBoolValue:
      return YVariant(entry.bool_value());
    case KeyValue::kIntValue:
      return YVariant(entry.int_value());
    case KeyValue::kUintValue:
      return YVariant(entry.uint_value());
    case KeyValue::kDoubleValue:
      return YVariant(entry.double_value());
    case KeyValue::kStringValue:
      return YVariant(entry.string_value());
    case KeyValue::kJsonValue:
      return YVariant::createJson(entry.json_value());
    default:
      return {};
  }
}

// Ids are serial numbers, which wrap.
bool should_apply(uint32_t local, uint32_t pushed) {
  // Unsigned subtraction carries the comparison over the wrap. With 4294967295 held and 1 pushed,
  // lead is 4294967294, above kHalf, so the push is applied; with 5 held and 3 pushed it is 2, and
  // the push is skipped. At exactly kHalf neither id is ahead, and nothing is applied.
  constexpr uint32_t kHalf = 1U << 31;
  const uint32_t lead = local - pushed;
  if (lead == 0 || lead == kHalf) {
    YLOG(Info, "Current CONF ID {} is up to date with the daemon", local);
  } else if (lead < kHalf) {
    YLOG(Info, "Current CONF ID {} is newer than the daemon CONF ID {}, skipping update", local, pushed);
  } else {
    YLOG(Info, "Current CONF ID {} is older than the daemon CONF ID {}, applying update", local, pushed);
  }
  return lead > kHalf;
}

void apply(const Values& values, Config& config) {
  // The id is set inside the same transaction as the values, so that both are committed together.
  config.transaction();
  config.set_id(values.id());
  for (const auto& space : values.namespaces()) {
    if (!space.has_ns()) continue;
    for (const KeyValue& entry : space.values()) {
      if (entry.has_key()) config.set_value(space.ns().name(), entry.key().name(), to_variant(entry));
    }
  }
  config.commit();
}

}  // namespace

bool UpdateHandler::update_hint(const orvane::wire::v1::UpdateHint& hint, Hint& wanted) {
  // Stored whatever the answer is, so `previous` is the id of the last hint, or 0 on a new
  // connection. After hint 4, a hint 6 with kConfigChanged asks for what came after 4.
  const uint64_t previous = std::exchange(last_update_id_, hint.update_id());
  if (previous >= hint.update_id() || (hint.flags() & kConfigChanged) == 0) return false;
  wanted = {previous, hint.flags()};
  return true;
}

void UpdateHandler::handle_update(const orvane::wire::v1::UpdateBatch& batch) {
  Config* config = Config::instance();
  if (!config) return;
  // A payload that cannot be used is passed over, and the rest of the batch is still read.
  for (const auto& update : batch.updates()) {
    if (!update.has_payload()) continue;
    Values values;
    if (!values.ParseFromString(update.payload())) {
      YLOG(Warning, "Failed to parse orvane::rpc::config::v1::Values message");
    } else if (values.id() > UINT32_MAX) {
      YLOG(Warning, "Received CONF ID {} exceeds maximum supported value {}; skipping update", values.id(),
           UINT32_MAX);
    } else if (should_apply(config->id(), values.id())) {
      apply(values, *config);
    }
  }
}

}  // namespace Tessary::rpc
