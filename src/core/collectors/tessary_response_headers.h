// Every header line that is set from the moment the collector is made, also those later replaced or removed.
// Request thread only.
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

  void to_protobuf(pb::YentArray& message) const;

 private:
  // As written, on either side of the colon.
  struct Line {
    std::string name;
    std::string value;

    bool is_named(std::string_view wanted) const;
  };

  void update(std::string_view line);

  std::vector<Line> lines_;
  std::vector<std::pair<std::string, Callback>> callbacks_;
};

}  // namespace Tessary
