#include "yjson/yjson.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace YJson {

bool Value::is_array() const {
  return node_ && node_->is_array();
}

bool Value::is_object() const {
  return node_ && node_->is_object();
}

bool Value::is_string() const {
  return node_ && node_->is_string();
}

bool Value::is_number() const {
  return node_ && node_->is_number();
}

std::string Value::to_string(std::string_view fallback) const {
  return is_string() ? node_->get<std::string>() : std::string(fallback);
}

double Value::to_number(double fallback) const {
  return is_number() ? node_->get<double>() : fallback;
}

int64_t Value::to_int(int64_t fallback) const {
  if (!is_number()) return fallback;
  if (node_->is_number_float()) {
    const auto number = node_->get<double>();
    return std::trunc(number) == number && std::abs(number) < 0x1p63 ? static_cast<int64_t>(number)
                                                                     : fallback;
  }
  if (node_->is_number_unsigned() && node_->get<uint64_t>() > INT64_MAX) return fallback;
  return node_->get<int64_t>();
}

Object Value::to_object() const {
  return Object(is_object() ? node_ : nullptr);
}

Array Value::to_array() const {
  return Array(is_array() ? node_ : nullptr);
}

Value Object::value(std::string_view key) const {
  if (!node_) return Value();
  const auto found = node_->find(key);
  return Value(found == node_->end() ? nullptr : &*found);
}

size_t Array::size() const {
  return node_ ? node_->size() : 0;
}

Value Array::at(size_t index) const {
  return Value(index < size() ? &(*node_)[index] : nullptr);
}

Document Document::fromJson(std::string_view text) {
  auto root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  Document document;
  if (!root.is_discarded()) document.root_ = std::make_shared<nlohmann::json>(std::move(root));
  return document;
}

}  // namespace YJson
