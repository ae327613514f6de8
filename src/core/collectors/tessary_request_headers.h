// The request's headers, as $_SERVER has them when the collector is made. Request thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/php/tessary_convert.h"

namespace Tessary {

class RequestHeaders {
 public:
  RequestHeaders();

  // Needs no collector. Case is ignored, and '_' is the same as '-'.
  static std::optional<std::string> find(std::string_view name);

  void to_protobuf(pb::YentArray& message) const;

 private:
  std::map<std::string, std::string> headers_;
};

}  // namespace Tessary
