// The response's header lines: every one that is set, also those later replaced or removed, for the last
// value of a name; and those that went out, for the report. Request thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/php/tessary_convert.h"

namespace Tessary {

class SapiHandler;

class ResponseHeaders {
 public:
  using Callback = std::function<void(std::string_view value)>;

  explicit ResponseHeaders(SapiHandler& sapi);

  // Beside any other cookies; nothing when `max_age` is below 1.
  static void set_cookie(std::string_view name, std::string_view value, int64_t max_age);

  // The last value under that name, trimmed; valid until the next header is set. Names ignore case.
  std::optional<std::string_view> get_value(std::string_view name) const;
  void add_changed_cb(std::string_view name, Callback callback);

  // As the client got them, or would get them now when none have gone out yet.
  void to_protobuf(pb::YentArray& message) const;

 private:
  // Trimmed on either side of the colon, as the client reads them.
  struct Line {
    std::string name;
    std::string value;

    static std::optional<Line> parse(std::string_view line);
    bool is_named(std::string_view wanted) const;
  };

  static std::vector<Line> lines_of(const zend_llist& headers);
  void update(std::string_view line);

  std::vector<Line> lines_;
  std::optional<std::vector<Line>> sent_;
  std::vector<std::pair<std::string, Callback>> callbacks_;
};

}  // namespace Tessary
