/*
 * Turns the functions gathered for a request into a protobuf report, user functions first and
 * internal ones after, each with the call count and times that the core kept in its stats.
 */
#include "lumo/lumo_functions.h"

#include "core/php/tessary_convert.h"
#include "orvane/rpc/lumo/v1/lumo.pb.h"

namespace {

namespace lumo = orvane::rpc::lumo::v1;

void append(lumo::Functions& message, const Tessary::PhpFunction& function) {
  // Only a plugin has called it.
  if (function.stats.calls == 0) return;
  lumo::Function& entry = *message.add_functions();
  entry.set_full_name(std::string(function.get_full_name()));

  lumo::FunctionStats& stats = *entry.mutable_stats();
  stats.set_call_count(function.stats.calls);
  YTime::to_protobuf(function.stats.total_time, *stats.mutable_inclusive_duration());
  YTime::to_protobuf(function.stats.total_own_time, *stats.mutable_exclusive_duration());

  // An internal function has no source file or lines, so its entry goes out with its statistics
  // and no location.
  if (function.is_internal()) return;
  Tessary::to_protobuf(*entry.mutable_location(), function.filename(), function.line_start());
  entry.mutable_location()->set_end_line(function.line_end());
}

}  // namespace

void LumoFunctions::to_protobuf(lumo::Functions& message) const {
  for (const Tessary::PhpFunction* function : user_) append(message, *function);
  for (const Tessary::PhpFunction* function : internal_) append(message, *function);
}
