#include "core/collectors/tessary_response_headers.h"

#include "core/hooks/tessary_sapi_handler.h"
#include "core/php/tessary_guard.h"
#include "ycommon/ylogger.h"
#include "ycommon/yutils.h"

namespace Tessary {

bool ResponseHeaders::Line::is_named(std::string_view wanted) const {
  return YUtils::equals_ignore_case(YUtils::trim(name), wanted);
}

ResponseHeaders::ResponseHeaders(SapiHandler& sapi) {
  sapi.onSapiHeader([this](sapi_header_op_enum operation, std::string_view line) {
    if (operation == SAPI_HEADER_REPLACE || operation == SAPI_HEADER_ADD) update(line);
  });
}

void ResponseHeaders::set_cookie(std::string_view name, std::string_view value, int64_t max_age) {
  if (max_age < 1) return;
  const std::string line = fmt::format("Set-Cookie: {}={}; Max-Age={}", name, value, max_age);
  // Replacing would take away the cookie of a session that was started automatically.
  guarded([&] { sapi_add_header_ex(line.c_str(), line.size(), /*duplicate=*/true, /*replace=*/false); });
}

void ResponseHeaders::update(std::string_view line) {
  if (line.empty()) return;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || YUtils::trim(line.substr(0, colon)).empty()) {
    YLOG(Debug, "Invalid reponse header: '{}'", line);
    return;
  }
  lines_.push_back({std::string(line.substr(0, colon)), std::string(line.substr(colon + 1))});
  for (const auto& [name, callback] : callbacks_) {
    if (lines_.back().is_named(name)) callback(YUtils::trim(lines_.back().value));
  }
}

std::optional<std::string_view> ResponseHeaders::get_value(std::string_view name) const {
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    if (line->is_named(name)) return YUtils::trim(line->value);
  }
  return std::nullopt;
}

void ResponseHeaders::add_changed_cb(std::string_view name, Callback callback) {
  callbacks_.emplace_back(name, std::move(callback));
}

void ResponseHeaders::to_protobuf(pb::YentArray& message) const {
  for (const Line& line : lines_) add_element(message, line.name).set_string_value(line.value);
}

}  // namespace Tessary
