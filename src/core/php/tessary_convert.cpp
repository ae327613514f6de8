/*
 * Turns PHP values, call arguments, stack traces and errors into protobuf messages, JSON or short
 * text. ValueWriter walks scalars and arrays straight into a message within a budget of bytes, and
 * hands each object to to_json(). That runs a JsonWriter under a guard, which collects the text in
 * a request-memory buffer and gives up as a whole on a value it cannot write. What is hidden, or
 * cannot be encoded, appears as an empty JSON object.
 */
#include "core/php/tessary_convert.h"

#include <zend_enum.h>

#include <algorithm>
#include <array>
#include <span>

#include "core/php/engine_json.h"
#include "core/php/engine_memory.h"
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
        // A string is written whole or not at all: one that exceeds the budget leaves the value
        // unset.
        if (spend(Z_STRLEN_P(value))) message.set_string_value(Z_STRVAL_P(value), Z_STRLEN_P(value));
        return;
      case IS_ARRAY:
        // The outermost array is met at depth 0, so 64 nested levels are written and an array on
        // the 65th leaves its value unset. This also ends the walk through an array that contains
        // itself.
        if (depth_ < kMaxDepth) write(*message.mutable_array_value(), Z_ARRVAL_P(value));
        return;
      case IS_OBJECT:
      case IS_RESOURCE:
        return write_json(message, value);
      default:
        return message.Clear();
    }
  }

  // Nothing on the way runs code that could change the array, so it is only borrowed: a reference taken and
  // dropped would leave it in the cycle collector's buffer.
  void write(pb::YentArray& message, zend_array* array) {
    ++depth_;
    YentArray(array).for_each([&](zend_long index, const zend_string* name, zval* value) {
      // Leaves out this element only. A failed spend() takes nothing from the budget, so a smaller
      // element further on may still fit.
      if (!spend(kElementCost + view(name).size())) return;
      pb::YentArrayElement& element = *message.add_elements();
      name ? element.set_name(ZSTR_VAL(name), ZSTR_LEN(name)) : element.set_index(index);
      write(*element.mutable_value(), value);
    });
    --depth_;
  }

 private:
  static constexpr int kMaxDepth = 64;
  // Charged on top of the name and the content, so that elements such as nulls use up the budget
  // too: 32 MiB / 128 allows at most 262144 elements.
  static constexpr size_t kElementCost = 128;

  void write_json(pb::YVal& message, zval* value) {
    // A resource, like an object whose encoding fails, becomes {}.
    std::string json =
        (Z_TYPE_P(value) == IS_OBJECT ? to_json(value) : std::nullopt).value_or(std::string(kEmptyObject));
    if (spend(json.size())) message.set_json_value(std::move(json));
  }

  bool spend(size_t bytes) {
    if (bytes > bytes_left_) return false;
    bytes_left_ -= bytes;
    return true;
  }

  // Shared by everything that one writer writes.
  size_t bytes_left_ = size_t{32} << 20;
  int depth_ = 0;
};

// Writes what json_encode would, reading the values in place, except that an object that is not plain is {}.
class JsonWriter {
 public:
  JsonWriter() = default;
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter() { smart_str_free(&out_); }

  // Allocates request memory, and so can bail out.
  bool write(zval* value) {
    // Array elements and properties can be PHP references; the type switch needs the value behind
    // them.
    ZVAL_DEREF(value);
    switch (Z_TYPE_P(value)) {
      case IS_ARRAY:
        return write(Z_ARRVAL_P(value));
      case IS_OBJECT:
        return write(Z_OBJ_P(value));
      default:
        return write_scalar(value);
    }
  }

  std::string text() const {
    return out_.s ? std::string(ZSTR_VAL(out_.s), ZSTR_LEN(out_.s)) : std::string();
  }

 private:
  // As json_encode's default depth.
  static constexpr size_t kMaxDepth = 512;

  // Fails for a resource. INF is written as 0, and only the error code tells.
  bool write_scalar(zval* value) {
    switch (Z_TYPE_P(value)) {
      case IS_NULL:
        smart_str_appendl(&out_, "null", 4);
        return true;
      case IS_FALSE:
        smart_str_appendl(&out_, "false", 5);
        return true;
      case IS_TRUE:
        smart_str_appendl(&out_, "true", 4);
        return true;
      case IS_LONG:
        smart_str_append_long(&out_, Z_LVAL_P(value));
        return true;
      case IS_STRING:
        // The object is not written at all rather than let its text take us past the end of memory.
        if (readable_size(view(Z_STR_P(value))) < Z_STRLEN_P(value)) return false;
        if (write_plain_text(Z_STR_P(value))) return true;
        break;
      default:
        break;
    }
    // Doubles, texts that need escapes and unsupported types end up here. Invalid UTF-8 is
    // replaced by U+FFFD instead of failing the whole value.
    return php_json_encode_ex(&out_, value, PHP_JSON_INVALID_UTF8_SUBSTITUTE, kMaxDepth) == SUCCESS &&
           JSON_G(error_code) == PHP_JSON_ERROR_NONE;
  }

  // Most texts, names above all, need no escape; those that do are left to PHP.
  bool write_plain_text(const zend_string* text) {
    // The slash counts as special because json_encode escapes it by default: a/b becomes "a\/b".
    // Bytes from 0x80 up fail one of the first two comparisons whether char is signed or not, so
    // non-ASCII text goes to PHP as well.
    const std::string_view bytes = view(text);
    const bool plain = std::ranges::all_of(bytes, [](char byte) {
      return byte >= ' ' && byte < 0x7f && byte != '"' && byte != '\\' && byte != '/';
    });
    if (!plain) return false;
    smart_str_appendc(&out_, '"');
    smart_str_appendl(&out_, bytes.data(), bytes.size());
    smart_str_appendc(&out_, '"');
    return true;
  }

  bool write_key(zend_ulong index, const zend_string* name) {
    if (name) {
      zval key;
      // Only borrows the name: ZVAL_STR adds no reference, so none may be released.
      ZVAL_STR(&key, const_cast<zend_string*>(name));
      if (!write_scalar(&key)) return false;
    } else {
      // JSON keys are strings, so index 7 is written as "7".
      smart_str_appendc(&out_, '"');
      smart_str_append_long(&out_, static_cast<zend_long>(index));
      smart_str_appendc(&out_, '"');
    }
    smart_str_appendc(&out_, ':');
    return true;
  }

  bool write(zend_array* array) {
    if (!enter(array)) return false;
    // Keys 0 to n-1 in order make a list, and so does an empty array, which gives []. An array
    // with the single key 1 gives {"1":...}.
    const bool list = zend_array_is_list(array);
    smart_str_appendc(&out_, list ? '[' : '{');
    bool ok = true;
    bool first = true;
    zend_ulong index = 0;
    zend_string* name = nullptr;
    zval* value = nullptr;
    // The IND form follows the indirect slots that symbol and property tables hold, and skips
    // undefined ones.
    ZEND_HASH_FOREACH_KEY_VAL_IND(array, index, name, value) {
      if (!std::exchange(first, false)) smart_str_appendc(&out_, ',');
      // After a failure the closing bracket is still added, but to_json() then discards the whole
      // text.
      ok = (list || write_key(index, name)) && write(value);
      if (!ok) break;
    }
    ZEND_HASH_FOREACH_END();
    smart_str_appendc(&out_, list ? ']' : '}');
    // Each successful enter() needs its leave(), on failure too, or the path would keep a
    // container that is already done.
    return leave(ok);
  }

  bool write(zend_object* object) {
    if (object->ce->ce_flags & ZEND_ACC_ENUM) {
      // A backed case is its value; a pure one has no JSON.
      return object->ce->enum_backing_type != IS_UNDEF && write_scalar(zend_enum_fetch_case_value(object));
    }
    if (!is_plain(object)) {
      smart_str_appendl(&out_, kEmptyObject.data(), kEmptyObject.size());
      return true;
    }
    if (!enter(object)) return false;
    smart_str_appendc(&out_, '{');
    bool first = true;
    const bool ok =
        for_each_public_property(object, [&](zend_ulong index, const zend_string* name, zval* value) {
          if (!std::exchange(first, false)) smart_str_appendc(&out_, ',');
          return write_key(index, name) && write(value);
        });
    smart_str_appendc(&out_, '}');
    return leave(ok);
  }

  // False for an array or object that holds itself, and for one that lies too deep.
  bool enter(const void* container) {
    // Only the open containers are compared, so the same object twice side by side is fine, while
    // one inside itself fails. With 512 open, a further one is refused.
    const auto path = std::span(path_).first(depth_);
    if (depth_ == kMaxDepth || std::ranges::find(path, container) != path.end()) return false;
    path_[depth_++] = container;
    return true;
  }

  bool leave(bool ok) {
    --depth_;
    return ok;
  }

  smart_str out_{};
  // The arrays and objects that the value being written lies in.
  std::array<const void*, kMaxDepth> path_;
  // Entries of `path_` from this index on are uninitialised or left over, and must not be read.
  size_t depth_ = 0;
};

}  // namespace

// True if the properties can be read in place without running the script's code: no property
// handlers of the class's own, no property hooks, no lazy object that reading would initialise,
// and no jsonSerialize() that would have to be called.
bool is_plain(const zend_object* object) {
  const zend_object_handlers& handlers = *object->handlers;
  return !handlers.get_properties_for && handlers.get_properties == zend_std_get_properties &&
         object->ce->num_hooked_props == 0 && !zend_object_is_lazy(object) &&
         !instanceof_function(object->ce, php_json_serializable_ce);
}

void to_proto_yval(pb::YVal& message, zval* value) {
  ValueWriter().write(message, value);
}

void to_proto_yent_array(pb::YentArray& message, zend_array* array) {
  // A null array leaves the message as it is.
  if (array) ValueWriter().write(message, array);
}

void to_proto_yent_array(pb::YentArray& message, const PhpFuncCallArgs& arguments) {
  // One writer for all arguments, so that they share one budget. An argument that no longer fits
  // keeps its element and index, with the value unset.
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
  // The named arguments are hidden or shown together, not one by one. Their names appear either
  // way.
  const bool hidden = arguments.named() && arguments.named_are_sensitive();
  arguments.for_each_named([&](const zend_string* name, zval* value) {
    pb::YVal& shown = add_element(message, view(name));
    hidden ? shown.set_json_value(std::string(kEmptyObject)) : writer.write(shown, value);
  });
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

// Location and trace stay unset, rather than present but empty, when the error has none.
void to_protobuf(pb::Error& message, const PhpError& error, const StackTrace& trace) {
  message.mutable_type()->set_code(error.type);
  message.mutable_type()->set_name(php_error_type_str(error.type));
  message.set_message(std::string(error.message));
  if (!error.file.empty()) to_protobuf(*message.mutable_location(), error.file, error.line);
  if (!trace.empty()) to_protobuf(*message.mutable_trace(), trace);
}

std::optional<std::string> to_json(zval* value) {
  // Encoding overwrites the code that json_last_error() reports to the script, so it is put back
  // below, also after a failure.
  const php_json_error_code last_error = JSON_G(error_code);
  // Must stay outside the guarded call: a bailout skips the destructors of what lives inside, and
  // this one frees the buffer.
  JsonWriter writer;
  bool encoded = false;
  const GuardResult result = guarded([&] { encoded = writer.write(value); });
  JSON_G(error_code) = last_error;
  if (!result || !encoded) return std::nullopt;
  return writer.text();
}

std::string object_stand_in(const zend_object* object) {
  // An anonymous class's name goes on after a NUL with the file that declares it.
  const std::string_view name = view(object->ce->name);
  // Without a NUL, find() gives npos and substr() keeps the whole name. For an anonymous class the
  // result is <object class@anonymous>, without the path.
  return fmt::format("<object {}>", name.substr(0, name.find('\0')));
}

std::string yval_to_string(zval* value, size_t limit) {
  constexpr std::string_view kCut = "...cut...";
  ZVAL_DEREF(value);
  // `text` only points into the value, `converted` or `stand_in`, so these two must live until the
  // result is built.
  YentString converted;
  std::string stand_in;
  std::string_view text;
  if (Z_TYPE_P(value) == IS_STRING) {
    text = view(Z_STR_P(value));
  } else if (Z_TYPE_P(value) == IS_OBJECT) {
    // An object is not converted, since that could run its __toString().
    text = stand_in = object_stand_in(Z_OBJ_P(value));
  } else {
    guarded([&] { converted = YentString::adopt(zval_try_get_string(value)); });
    text = converted.view();
  }

  // A limit of 0 means no limit.
  if (limit == 0 || text.size() <= limit) return std::string(text);
  // The marker's 9 bytes count towards the limit: with 20, the first 11 bytes are kept. The max()
  // stops the subtraction from wrapping below zero, so a limit of 5 gives the bare marker, which
  // is longer than the limit.
  return fmt::format("{}{}", text.substr(0, std::max(limit, kCut.size()) - kCut.size()), kCut);
}

}  // namespace Tessary
