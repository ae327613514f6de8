/*
 * Reads a JSON list of RE2 patterns from the configuration and tests the names of functions
 * against it. The answer is kept in each function's verdict slot, so a reload has to be followed
 * by a reset of the handler's filters.
 */
#include "codetrace/code_trace_filter.h"

#include <re2/re2.h>

#include <algorithm>

#include "link/tessary_config.h"
#include "ycommon/ylogger.h"
#include "yjson/yjson.h"

namespace CT {
namespace {

using Tessary::Config;

enum Verdict : uint8_t { kUnknown, kRecord, kSkip };

}  // namespace

Filter::Filter() {
  load_filters();
}

// Defined here because unique_ptr needs the complete RE2 to delete it, and the header only
// declares it.
Filter::~Filter() = default;

// A missing value counts as success and a malformed one as failure; both leave the list empty, so
// that no function matches.
bool Filter::load_filters() {
  patterns_.clear();
  // Taken first, so that a list which cannot be read is not tried again.
  conf_id_ = Config::instance()->id();
  const YVariant value = Config::instance()->get_value("codetracing", "functions");
  if (value.type() != YVariant::Type::Json) {
    YLOG(Info, "The codetracing.functions conf value is missing or invalid");
    return true;
  }
  const auto document = YJson::Document::fromJson(value.get<std::string>());
  if (!document.is_array()) {
    YLOG(Error, "Invalid codetracing.functions JSON document");
    return false;
  }
  document.array().for_each([this](YJson::Value element) {
    // A bad element is skipped and the rest of the list still counts.
    if (!element.is_string()) return;
    auto pattern = std::make_unique<RE2>(element.to_string(), RE2::Quiet);
    if (pattern->ok()) return patterns_.push_back(std::move(pattern));
    YLOG(Warning, "Invalid Code Trace function regular expression \"{}\": {}", pattern->pattern(),
         pattern->error());
  });
  YLOG(Info, "Loaded Code Tracing functions with CONF ID {}", conf_id_);
  return true;
}

bool Filter::activate(Tessary::ExecHandler& calls) {
  if (conf_id_ == Config::instance()->id()) return true;
  YLOG(Debug, "Configuration changed; re-loading Code Tracing functions");
  const bool loaded = load_filters();
  // Done after a failed load too, since the old patterns are gone by then.
  calls.reset_internal_function_filters();
  return loaded;
}

bool Filter::function_match(Tessary::PhpFunction& function) const {
  uint8_t& verdict = function.verdicts[Tessary::Feature::CodeTrace];
  if (verdict == kUnknown) {
    // The whole name must match: "str_" does not find str_replace, "str_.*" does.
    const auto matches = [&](const auto& pattern) { return RE2::FullMatch(function.get_ident(), *pattern); };
    verdict = std::ranges::any_of(patterns_, matches) ? kRecord : kSkip;
  }
  return verdict == kRecord;
}

}  // namespace CT
