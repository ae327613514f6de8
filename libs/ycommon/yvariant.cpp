#include "ycommon/yvariant.h"

YVariant YVariant::createJson(std::string_view text) {
  YVariant json(text);
  json.type_ = Type::Json;
  return json;
}

std::string YVariant::toString() const {
  return std::visit(
      []<typename T>(const T& value) -> std::string {
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else {
          return fmt::format("{}", value);
        }
      },
      value_);
}
