// A value of one of a few plain types: what the configuration store holds.
// A plain value class, with no locking of its own.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

class YVariant {
 public:
  // The numbers are stored in the configuration cache file.
  enum class Type : uint8_t { Empty, Bool = 2, Int32, UInt32, Int64, UInt64, Double, Text, Json };

  YVariant() = default;
  explicit YVariant(bool value) : type_(Type::Bool), value_(value) {}
  explicit YVariant(int32_t value) : type_(Type::Int32), value_(value) {}
  explicit YVariant(uint32_t value) : type_(Type::UInt32), value_(value) {}
  explicit YVariant(int64_t value) : type_(Type::Int64), value_(value) {}
  explicit YVariant(uint64_t value) : type_(Type::UInt64), value_(value) {}
  explicit YVariant(double value) : type_(Type::Double), value_(value) {}
  explicit YVariant(std::string_view text) : type_(Type::Text), value_(std::string(text)) {}
  explicit YVariant(const char* text) : YVariant(std::string_view(text)) {}

  static YVariant createJson(std::string_view text);

  Type type() const { return type_; }

  // `T` must be the type that the value was made from; std::string for Text and Json.
  template <typename T>
  const T& get() const {
    return std::get<T>(value_);
  }

  std::string toString() const;

  bool operator==(const YVariant&) const = default;

 private:
  Type type_ = Type::Empty;
  std::variant<std::monostate, bool, int32_t, uint32_t, int64_t, uint64_t, double, std::string> value_;
};

template <>
struct fmt::formatter<YVariant> : fmt::formatter<std::string_view> {
  auto format(const YVariant& value, format_context& context) const {
    return formatter<std::string_view>::format(value.toString(), context);
  }
};
