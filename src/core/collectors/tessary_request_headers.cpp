/*
 * Turns the HTTP_ entries of $_SERVER, and the two content entries that lack that prefix, into a
 * map ordered by header name. The static lookup does not use this map: it scans $_SERVER again at
 * each call.
 */
#include "core/collectors/tessary_request_headers.h"

#include <algorithm>

#include "core/collectors/tessary_super_globals.h"
#include "ycommon/ylogger.h"
#include "ycommon/yutils.h"

namespace Tessary {

namespace {

constexpr std::string_view kHeaderPrefix = "HTTP_";

char fold(char c) {
  return c == '_' ? '-' : YUtils::to_lower(c);
}

// ACCEPT_LANGUAGE becomes Accept-Language.
std::string normalize_key(std::string_view key) {
  std::string name;
  for (const char c : key) name += name.empty() || name.back() == '-' ? YUtils::to_upper(fold(c)) : fold(c);
  return name;
}

}  // namespace

RequestHeaders::RequestHeaders() {
  const YentArray server = SuperGlobals::find("_SERVER");
  if (!server) YLOG(Warning, "No $_SERVER variable found");
  server.for_each_string([this](std::string_view key, std::string_view value) {
    if (key.starts_with(kHeaderPrefix)) {
      // emplace() keeps the first of two keys that give one name, as HTTP_CONTENT_TYPE and
      // CONTENT_TYPE both give Content-Type.
      headers_.emplace(normalize_key(key.substr(kHeaderPrefix.size())), value);
    } else if (key == "CONTENT_TYPE" || key == "CONTENT_LENGTH") {
      headers_.emplace(normalize_key(key), value);
    }
  });
}

std::optional<std::string> RequestHeaders::find(std::string_view name) {
  std::optional<std::string> found;
  SuperGlobals::find("_SERVER").for_each_string([&](std::string_view key, std::string_view value) {
    // A match does not end the walk, so later keys are skipped here. CONTENT_TYPE has no prefix
    // and is not found.
    if (found || !key.starts_with(kHeaderPrefix)) return;
    if (std::ranges::equal(key.substr(kHeaderPrefix.size()), name, {}, fold, fold)) found = value;
  });
  return found;
}

void RequestHeaders::to_protobuf(pb::YentArray& message) const {
  for (const auto& [name, value] : headers_) add_element(message, name).set_string_value(value);
}

}  // namespace Tessary
