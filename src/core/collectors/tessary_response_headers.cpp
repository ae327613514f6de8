#include "core/collectors/tessary_response_headers.h"

#include "core/hooks/tessary_sapi_handler.h"
#include "core/php/tessary_guard.h"
#include "ycommon/ylogger.h"
#include "ycommon/yutils.h"

namespace Tessary {

std::optional<ResponseHeaders::Line> ResponseHeaders::Line::parse(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || YUtils::trim(line.substr(0, colon)).empty()) return std::nullopt;
  return Line{std::string(YUtils::trim(line.substr(0, colon))),
              std::string(YUtils::trim(line.substr(colon + 1)))};
}

bool ResponseHeaders::Line::is_named(std::string_view wanted) const {
  return YUtils::equals_ignore_case(name, wanted);
}

// The engine's list holds each header that stands, in the order in which they go out.
std::vector<ResponseHeaders::Line> ResponseHeaders::lines_of(const zend_llist& headers) {
  std::vector<Line> lines;
  for (const zend_llist_element* element = headers.head; element; element = element->next) {
    const auto& header = *reinterpret_cast<const sapi_header_struct*>(element->data);
    if (auto line = Line::parse({header.header, header.header_len})) lines.push_back(std::move(*line));
  }
  return lines;
}

ResponseHeaders::ResponseHeaders(SapiHandler& sapi) {
  // Those that the engine set before the request started, such as X-Powered-By.
  for (Line& line : lines_of(SG(sapi_headers).headers)) lines_.push_back(std::move(line));
  sapi.onSapiHeader([this](sapi_header_op_enum operation, std::string_view line) {
    if (operation == SAPI_HEADER_REPLACE || operation == SAPI_HEADER_ADD) update(line);
  });
  sapi.onSapiSendHeaders([this](const sapi_headers_struct& headers) { sent_ = lines_of(headers.headers); });
}

void ResponseHeaders::set_cookie(std::string_view name, std::string_view value, int64_t max_age) {
  if (max_age < 1) return;
  const std::string line = fmt::format("Set-Cookie: {}={}; Max-Age={}", name, value, max_age);
  // Replacing would take away the cookie of a session that was started automatically.
  guarded([&] { sapi_add_header_ex(line.c_str(), line.size(), /*duplicate=*/true, /*replace=*/false); });
}

void ResponseHeaders::update(std::string_view line) {
  if (line.empty()) return;
  std::optional<Line> parsed = Line::parse(line);
  if (!parsed) {
    YLOG(Debug, "Invalid reponse header: '{}'", line);
    return;
  }
  lines_.push_back(std::move(*parsed));
  for (const auto& [name, callback] : callbacks_) {
    if (lines_.back().is_named(name)) callback(lines_.back().value);
  }
}

std::optional<std::string_view> ResponseHeaders::get_value(std::string_view name) const {
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    if (line->is_named(name)) return line->value;
  }
  return std::nullopt;
}

void ResponseHeaders::add_changed_cb(std::string_view name, Callback callback) {
  callbacks_.emplace_back(name, std::move(callback));
}

void ResponseHeaders::to_protobuf(pb::YentArray& message) const {
  const std::vector<Line> standing = sent_ ? std::vector<Line>{} : lines_of(SG(sapi_headers).headers);
  for (const Line& line : sent_ ? *sent_ : standing)
    add_element(message, line.name).set_string_value(line.value);
}

}  // namespace Tessary
