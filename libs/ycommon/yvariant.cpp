#include "ycommon/yvariant.h"

YVariant YVariant::createNull() {
  YVariant null;
  null.type_ = Type::Null;
  return null;
}

YVariant YVariant::createJson(std::string_view text) {
  YVariant json(text);
  json.type_ = Type::Json;
  return json;
}

std::string YVariant::toString() const {
  return std::visit(
      [this]<typename T>(const T& value) -> std::string {
        if constexpr (std::is_same_v<T, std::monostate>) {
          return type_ == Type::Null ? "null" : "";
        } else if constexpr (std::is_same_v<T, YTime::Timestamp>) {
          return fmt::to_string(YTime::split(value).seconds);
        } else {
          return fmt::format("{}", value);
        }
      },
      value_);
}
