#include "core/php/tessary_convert.h"

#include <algorithm>

#include "core/php/engine_json.h"
#include "core/php/tessary_guard.h"

namespace Tessary {

namespace {

constexpr std::string_view kEmptyObject = "{}";

// Arrays share their elements, so a small value can unfold into an enormous one.
class ValueWriter {
 public:
  void write(pb::YVal& message, zval* value) {
    switch (Z_TYPE_P(value)) {
      case IS_NULL:
        return message.set_null_value(0);
      case IS_FALSE:
      case IS_TRUE:
        return message.set_bool_value(Z_TYPE_P(value) == IS_TRUE);
      case IS_LONG:
        return message.set_int_value(Z_LVAL_P(value));
      case IS_DOUBLE:
        return message.set_double_value(Z_DVAL_P(value));
      case IS_STRING:
        if (spend(Z_STRLEN_P(value))) message.set_string_value(Z_STRVAL_P(value), Z_STRLEN_P(value));
        return;
      case IS_ARRAY:
        if (depth_ < kMaxDepth) write(*message.mutable_array_value(), Z_ARRVAL_P(value));
        return;
      case IS_OBJECT:
      case IS_RESOURCE:
        return write_json(message, value);
      default:
        return message.Clear();
    }
  }

  void write(pb::YentArray& message, zend_array* array) {
    // A jsonSerialize method on the way must find the array shared, and change a copy.
    GC_TRY_ADDREF(array);
    ++depth_;
    YentArray(array).for_each([&](zend_long index, const zend_string* name, zval* value) {
      if (!spend(kElementCost + view(name).size())) return;
      pb::YentArrayElement& element = *message.add_elements();
      name ? element.set_name(ZSTR_VAL(name), ZSTR_LEN(name)) : element.set_index(index);
      write(*element.mutable_value(), value);
    });
    --depth_;
    zend_array_release(array);
  }

 private:
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kElementCost = 128;

  void write_json(pb::YVal& message, zval* value) {
    // Encoding a lazy object would run its initialiser.
    const bool encodable = Z_TYPE_P(value) == IS_OBJECT && !zend_lazy_object_must_init(Z_OBJ_P(value));
    std::string json = (encodable ? to_json(value) : std::nullopt).value_or(std::string(kEmptyObject));
    if (spend(json.size())) message.set_json_value(std::move(json));
  }

  bool spend(size_t bytes) {
    if (bytes > bytes_left_) return false;
    bytes_left_ -= bytes;
    return true;
  }

  size_t bytes_left_ = size_t{32} << 20;
  int depth_ = 0;
};

}  // namespace

void to_proto_yval(pb::YVal& message, zval* value) {
  ValueWriter().write(message, value);
}

void to_proto_yent_array(pb::YentArray& message, zend_array* array) {
  if (array) ValueWriter().write(message, array);
}

void to_proto_yent_array(pb::YentArray& message, const PhpFuncCallArgs& arguments) {
  ValueWriter writer;
  for (uint32_t i = 0; i < arguments.count(); ++i) {
    pb::YentArrayElement& element = *message.add_elements();
    element.set_index(i);
    if (arguments.is_sensitive(i)) {
      element.mutable_value()->set_json_value(std::string(kEmptyObject));
    } else {
      writer.write(*element.mutable_value(), arguments.arg(i));
    }
  }
}

pb::YVal& add_element(pb::YentArray& message, std::string_view name) {
  pb::YentArrayElement& element = *message.add_elements();
  element.set_name(std::string(name));
  return *element.mutable_value();
}

void to_protobuf(pb::SourceLocation& message, std::string_view file, uint32_t line) {
  message.set_file(std::string(file));
  message.set_line(line);
}

void to_protobuf(pb::StackTrace& message, const StackTrace& trace) {
  uint32_t index = 0;
  for (const StackTrace::Frame& frame : trace.frames()) {
    pb::StackTraceFrame& entry = *message.add_frames();
    entry.set_index(index++);
    pb::Function& function = *entry.mutable_function();
    function.set_name(std::string(frame.name));
    if (!frame.file.empty()) to_protobuf(*function.mutable_location(), frame.file, frame.line);
  }
}

void to_protobuf(pb::Error& message, const PhpError& error, const StackTrace& trace) {
  message.mutable_type()->set_code(error.type);
  message.mutable_type()->set_name(php_error_type_str(error.type));
  message.set_message(std::string(error.message));
  if (!error.file.empty()) to_protobuf(*message.mutable_location(), error.file, error.line);
  if (!trace.empty()) to_protobuf(*message.mutable_trace(), trace);
}

std::optional<std::string> to_json(zval* value) {
  const php_json_error_code last_error = JSON_G(error_code);
  smart_str buffer{};
  bool encoded = false;
  const GuardResult result = guarded([&] {
    const YVal held(value);
    encoded = php_json_encode_ex(&buffer, held.get(), PHP_JSON_INVALID_UTF8_SUBSTITUTE,
                                 PHP_JSON_PARSER_DEFAULT_DEPTH) == SUCCESS;
    // INF is written as 0, and only the error code tells.
    encoded &= JSON_G(error_code) == PHP_JSON_ERROR_NONE;
  });
  JSON_G(error_code) = last_error;

  const YentString text = YentString::adopt(buffer.s);
  if (!result || !encoded || !text) return std::nullopt;
  return std::string(text.view());
}

std::string yval_to_string(zval* value, size_t limit) {
  constexpr std::string_view kCut = "...cut...";
  ZVAL_DEREF(value);
  YentString text(Z_TYPE_P(value) == IS_STRING ? Z_STR_P(value) : nullptr);
  if (!text) guarded([&] { text = YentString::adopt(zval_try_get_string(value)); });

  if (limit == 0 || text.view().size() <= limit) return std::string(text.view());
  return fmt::format("{}{}", text.view().substr(0, std::max(limit, kCut.size()) - kCut.size()), kCut);
}

}  // namespace Tessary
