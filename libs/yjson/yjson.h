// Read-only access to a JSON document. Nothing here throws: what is missing or of another type reads as
// the caller's default. Values, objects and arrays are views, valid while their document lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace YJson {

class Array;
class Object;

class Value {
 public:
  explicit Value(const nlohmann::json* node = nullptr) : node_(node) {}

  bool is_valid() const { return node_ != nullptr; }
  bool is_array() const;
  bool is_object() const;
  bool is_string() const;
  bool is_number() const;

  std::string to_string(std::string_view fallback = {}) const;
  double to_number(double fallback = 0) const;

  // The fallback also stands for a number that has a fraction or does not fit.
  int64_t to_int(int64_t fallback = 0) const;

  // Empty for a value of another type.
  Object to_object() const;
  Array to_array() const;

 private:
  const nlohmann::json* node_;
};

class Object {
 public:
  bool contains(std::string_view key) const { return value(key).is_valid(); }
  Value value(std::string_view key) const;

 private:
  friend Value;
  explicit Object(const nlohmann::json* node) : node_(node) {}

  const nlohmann::json* node_;
};

class Array {
 public:
  size_t size() const;
  bool is_empty() const { return size() == 0; }
  Value at(size_t index) const;

  template <typename Visitor>
  void for_each(Visitor&& visit) const {
    for (size_t i = 0; i < size(); ++i) visit(at(i));
  }

 private:
  friend Value;
  explicit Array(const nlohmann::json* node) : node_(node) {}

  const nlohmann::json* node_;
};

class Document {
 public:
  // Nesting of any depth is safe: neither parsing nor destruction recurses.
  static Document fromJson(std::string_view text);

  bool is_valid() const { return root_ != nullptr; }
  bool is_array() const { return Value(root_.get()).is_array(); }
  Array array() const { return Value(root_.get()).to_array(); }

 private:
  std::shared_ptr<const nlohmann::json> root_;
};

}  // namespace YJson
