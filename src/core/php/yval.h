// Owners and views of engine values. Request thread only.
//
// A value that may hold an array or an object must be released by the end of the request's `rshutdown`:
// by deactivation the engine has already freed the objects.
#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "core/php/engine.h"

namespace Tessary {

// Null reads as empty.
inline std::string_view view(const zend_string* text) {
  return text ? std::string_view(ZSTR_VAL(text), ZSTR_LEN(text)) : std::string_view();
}

inline std::string_view view(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace Tessary

// One reference to an engine string, or to none.
class YentString {
 public:
  YentString() = default;
  explicit YentString(zend_string* shared) : string_(shared ? zend_string_copy(shared) : nullptr) {}
  // Allocates request memory, and so can bail out.
  explicit YentString(std::string_view text) : string_(zend_string_init_fast(text.data(), text.size())) {}
  YentString(const YentString& other) : YentString(other.string_) {}
  YentString(YentString&& other) noexcept : string_(std::exchange(other.string_, nullptr)) {}
  ~YentString() {
    if (string_) zend_string_release(string_);
  }

  YentString& operator=(YentString other) noexcept {
    std::swap(string_, other.string_);
    return *this;
  }

  // Takes over the caller's reference.
  static YentString adopt(zend_string* owned) {
    YentString result;
    result.string_ = owned;
    return result;
  }

  explicit operator bool() const { return string_ != nullptr; }
  zend_string* get() const { return string_; }
  std::string_view view() const { return Tessary::view(string_); }
  const char* c_str() const { return string_ ? ZSTR_VAL(string_) : ""; }

 private:
  zend_string* string_ = nullptr;
};

template <>
struct fmt::formatter<YentString> : fmt::formatter<std::string_view> {
  auto format(const YentString& text, format_context& context) const {
    return formatter<std::string_view>::format(text.view(), context);
  }
};

// One reference to a PHP value; undefined when it holds none. Letting go of the last reference to an
// object runs the script's destructor.
class YVal {
 public:
  YVal() { ZVAL_UNDEF(&value_); }
  explicit YVal(const zval* shared) : YVal() {
    if (shared) ZVAL_COPY(&value_, shared);
  }
  YVal(const YVal& other) : YVal(&other.value_) {}
  YVal(YVal&& other) noexcept : value_(other.value_) { ZVAL_UNDEF(&other.value_); }
  ~YVal() { zval_ptr_dtor(&value_); }

  YVal& operator=(YVal other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }

  // The engine's interfaces take no const values. An undefined YVal can be filled through this pointer.
  zval* get() const { return &value_; }

  uint8_t type() const { return Z_TYPE(value_); }
  bool is_defined() const { return type() != IS_UNDEF; }
  bool is_string() const { return type() == IS_STRING; }

  // No string for a value of another type: nothing is converted.
  YentString asString() const { return YentString(is_string() ? Z_STR(value_) : nullptr); }

  // Hands the reference over to `target`, which must hold none.
  void move_to(zval* target) {
    ZVAL_COPY_VALUE(target, &value_);
    ZVAL_UNDEF(&value_);
  }

 private:
  mutable zval value_;
};

// A view of an engine array, or of none. It never moves the array's pointer.
class YentArray {
 public:
  explicit YentArray(zend_array* array = nullptr) : array_(array) {}

  explicit operator bool() const { return array_ != nullptr; }
  zend_array* get() const { return array_; }

  YVal at(std::string_view key) const {
    zval* value = array_ ? zend_hash_str_find_ind(array_, key.data(), key.size()) : nullptr;
    if (value) ZVAL_DEREF(value);
    return YVal(value);
  }

  // Calls `visit(index, name, value)` for each element; `name` is null for an integer key. A visitor that
  // can run script code needs a reference to the array held meanwhile.
  template <typename Visitor>
  void for_each(Visitor&& visit) const {
    if (!array_) return;
    zend_ulong index = 0;
    zend_string* name = nullptr;
    zval* value = nullptr;
    ZEND_HASH_FOREACH_KEY_VAL_IND(array_, index, name, value) {
      visit(static_cast<zend_long>(index), name, value);
    }
    ZEND_HASH_FOREACH_END();
  }

  // Calls `visit(key, value)` for each element whose key and value are both strings.
  template <typename Visitor>
  void for_each_string(Visitor&& visit) const {
    for_each([&](zend_long, const zend_string* name, const zval* value) {
      if (name && Z_TYPE_P(value) == IS_STRING) visit(Tessary::view(name), Tessary::view(Z_STR_P(value)));
    });
  }

 private:
  zend_array* array_;
};
