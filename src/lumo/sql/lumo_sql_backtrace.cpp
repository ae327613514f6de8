#include "lumo/sql/lumo_sql_backtrace.h"

#include <algorithm>
#include <span>

#include "core/php/tessary_convert.h"
#include "lumo/sql/lumo_sql_dsn.h"
#include "ycommon/yutils.h"

namespace Lumo::Sql {

namespace {

namespace php = orvane::rpc::php::v1;
using Element = php::YentArrayElement;
using Tessary::view;

// What the arguments of one backtrace may take. A frame gets this share of what is left, so the innermost
// calls are shown best.
constexpr ptrdiff_t kArgumentBytes = 8192;
constexpr ptrdiff_t kFrameShare = 8;
// Charged for each element of an array or object, beside its texts.
constexpr ptrdiff_t kElementCost = 32;
// What a text or a key may take however little is left.
constexpr ptrdiff_t kShortText = 48;
constexpr size_t kLongestName = 4096;
constexpr uint32_t kMaxArguments = 32;
constexpr int kMaxDepth = 8;

// As a sensitive parameter is shown everywhere.
constexpr std::string_view kNoContent = "{}";

// Names are all we know of the password of a connection that this request never opens.
bool names_a_secret(std::string_view name) {
  constexpr std::string_view kEndings[] = {"password", "passwd", "pwd"};
  return is_secret_setting(name) || std::ranges::any_of(kEndings, [&](std::string_view ending) {
           return name.size() >= ending.size() &&
                  YUtils::equals_ignore_case(name.substr(name.size() - ending.size()), ending);
         });
}

std::string_view parameter_name(const zend_function& function, uint32_t index) {
  const bool named = ZEND_USER_CODE(function.type) && index < function.op_array.num_args;
  return named ? view(function.op_array.arg_info[index].name) : std::string_view();
}

// Writes values in the forms of Tessary::to_proto_yval, as far as the allowance goes.
class ArgumentWriter {
 public:
  ArgumentWriter(WireWriter& out, std::span<const std::string> secrets) : out_(out), secrets_(secrets) {}

  void write(const zend_execute_data& call, ptrdiff_t frames_left) {
    const Tessary::PhpFuncCallArgs arguments(&call, true);
    const uint32_t given = arguments.count() + arguments.named_count();
    const uint32_t count = std::min(given, kMaxArguments);
    ptrdiff_t frame_bytes = bytes_left_ / std::min(frames_left, kFrameShare);
    uint32_t written = 0;
    const auto add = [&](const auto& key, std::string_view name, zval* value, bool sensitive) {
      if (written == count) return;
      const ptrdiff_t allowance = left_ = frame_bytes / (count - written++);
      const bool hidden = sensitive || is_secret(name, value);
      element(key, [&] { hidden ? hide() : write(value, 0); });
      frame_bytes -= allowance - left_;
      bytes_left_ -= allowance - left_;
    };
    for (uint32_t i = 0; i < arguments.count(); ++i) {
      add([] {}, parameter_name(*call.func, i), arguments.arg(i), arguments.is_sensitive(i));
    }
    const bool sensitive = arguments.named() && arguments.named_are_sensitive();
    arguments.for_each_named([&](const zend_string* name, zval* value) {
      add([&] { write_text(Element::kNameFieldNumber, view(name)); }, view(name), value, sensitive);
    });
    if (count < given) mark_cut();
  }

 private:
  template <typename Key, typename Value>
  void element(const Key& key, const Value& value) {
    out_.message(php::YentArray::kElementsFieldNumber, [&] {
      key();
      out_.message(Element::kValueFieldNumber, value);
    });
  }

  void mark_cut() {
    element([] {}, [&] { out_.bytes(php::YVal::kStringValueFieldNumber, kCut); });
  }

  void hide() { out_.bytes(php::YVal::kJsonValueFieldNumber, kNoContent); }

  void write(zval* value, int depth) {
    switch (Z_TYPE_P(value)) {
      case IS_NULL:
        return out_.integer(php::YVal::kNullValueFieldNumber, 0);
      case IS_FALSE:
      case IS_TRUE:
        return out_.integer(php::YVal::kBoolValueFieldNumber, Z_TYPE_P(value) == IS_TRUE);
      case IS_LONG:
        return out_.integer(php::YVal::kIntValueFieldNumber, Z_LVAL_P(value));
      case IS_DOUBLE:
        return out_.real(php::YVal::kDoubleValueFieldNumber, Z_DVAL_P(value));
      case IS_STRING:
        if (!write_text(php::YVal::kStringValueFieldNumber, view(Z_STR_P(value)))) hide();
        return;
      case IS_ARRAY:
        return out_.message(php::YVal::kArrayValueFieldNumber, [&] { write(Z_ARRVAL_P(value), depth + 1); });
      case IS_OBJECT:
        return write_object(value);
      case IS_RESOURCE:
        return hide();
      default:
        return;
    }
  }

  void write(zend_array* array, int depth) {
    zend_ulong index = 0;
    zend_string* name = nullptr;
    zval* value = nullptr;
    ZEND_HASH_FOREACH_KEY_VAL_IND(array, index, name, value) {
      if (left_ < kElementCost || depth > kMaxDepth) return mark_cut();
      left_ -= kElementCost;
      const auto key = [&] {
        if (!name) return out_.integer(Element::kIndexFieldNumber, index);
        write_text(Element::kNameFieldNumber, view(name));
      };
      element(key, [&] { is_secret(view(name), value) ? hide() : write(value, depth); });
    }
    ZEND_HASH_FOREACH_END();
  }

  // False for one that holds a secret.
  bool write_text(int field, std::string_view text) {
    const std::string_view shown = text.substr(0, std::max(left_, kShortText));
    if (has_secret(text, shown.size())) return false;
    out_.bytes(field, shown, shown.size() < text.size() ? kCut : "");
    left_ -= std::ssize(shown);
    return true;
  }

  // JSON text cannot be cut, so an object is shown whole or not at all.
  void write_object(zval* object) {
    const ptrdiff_t before = left_;
    const bool worth_encoding = fits(object, 0) && left_ < before;
    // A long text that was only measured costs the other arguments nothing.
    left_ = std::max(left_, std::min<ptrdiff_t>(before, 0));
    if (!worth_encoding) return hide();
    const std::optional<std::string> json = Tessary::to_json(object);
    json ? out_.bytes(php::YVal::kJsonValueFieldNumber, *json) : hide();
  }

  // Charges for the value's JSON text; false when that would be too long, run code or hold a secret.
  bool fits(zval* value, int depth) {
    ZVAL_DEREF(value);
    switch (Z_TYPE_P(value)) {
      case IS_STRING:
        return fits(view(Z_STR_P(value)));
      case IS_ARRAY:
        return elements_fit(Z_ARRVAL_P(value), depth);
      case IS_OBJECT:
        return object_fits(Z_OBJ_P(value), depth);
      default:
        return true;
    }
  }

  bool fits(std::string_view text) {
    return (left_ -= std::ssize(text)) >= 0 && !has_secret(text, text.size());
  }

  bool member_fits(std::string_view name, zval* value, int depth) {
    left_ -= kElementCost;
    return depth < kMaxDepth && fits(name) && !is_secret(name, value) && fits(value, depth + 1);
  }

  bool elements_fit(zend_array* array, int depth) {
    zend_string* name = nullptr;
    zval* value = nullptr;
    ZEND_HASH_FOREACH_STR_KEY_VAL_IND(array, name, value) {
      if (!member_fits(view(name), value, depth)) return false;
    }
    ZEND_HASH_FOREACH_END();
    return true;
  }

  bool object_fits(zend_object* object, int depth) {
    const auto member = [&](zend_ulong, const zend_string* name, zval* value) {
      return member_fits(view(name), value, depth);
    };
    return Tessary::is_plain(object) && Tessary::for_each_public_property(object, member);
  }

  static bool is_secret(std::string_view name, zval* value) {
    ZVAL_DEREF(value);
    return Z_TYPE_P(value) == IS_STRING && names_a_secret(name);
  }

  // Whether a secret starts in the first `length` bytes.
  bool has_secret(std::string_view text, size_t length) const {
    return std::ranges::any_of(secrets_, [&](const std::string& secret) {
      return text.substr(0, length + secret.size()).find(secret) != std::string_view::npos;
    });
  }

  WireWriter& out_;
  std::span<const std::string> secrets_;
  // Of the backtrace, and of the argument being written.
  ptrdiff_t bytes_left_ = kArgumentBytes;
  ptrdiff_t left_ = 0;
};

// The longest piece of a secret that reads the same inside JSON text; all of it if there is none.
std::string_view unescaped_piece(std::string_view secret) {
  std::string_view longest;
  for (size_t start = 0, end = 0; end <= secret.size(); ++end) {
    const auto byte = end < secret.size() ? static_cast<uint8_t>(secret[end]) : 0;
    if (byte >= ' ' && byte < 0x80 && byte != '"' && byte != '\\' && byte != '/') continue;
    if (end - start > longest.size()) longest = secret.substr(start, end - start);
    start = end + 1;
  }
  return longest.empty() ? secret : longest;
}

void hide_arguments_with(std::string_view text, std::string& encoded) {
  php::StackTrace trace;
  if (encoded.find(text) == std::string::npos || !trace.ParseFromString(encoded)) return;
  for (php::StackTraceFrame& frame : *trace.mutable_frames()) {
    if (!frame.function().has_arguments()) continue;
    for (Element& argument : *frame.mutable_function()->mutable_arguments()->mutable_elements()) {
      if (argument.SerializeAsString().find(text) == std::string::npos) continue;
      argument.mutable_value()->set_json_value(std::string(kNoContent));
    }
  }
  encoded = trace.SerializeAsString();
}

}  // namespace

void BacktraceWriter::add_secret(std::string_view secret) {
  if (!secret.empty() && std::ranges::find(secrets_, secret) == secrets_.end()) secrets_.emplace_back(secret);
}

std::shared_ptr<Backtrace> BacktraceWriter::write(const Tessary::StackTrace& stack, bool with_arguments) {
  out_.clear();
  ArgumentWriter arguments(out_, secrets_);
  const auto frames = stack.frames();
  const auto write_function = [&](const Tessary::StackTrace::Frame& frame, ptrdiff_t frames_left) {
    out_.bytes(php::Function::kNameFieldNumber, frame.name.substr(0, kLongestName));
    if (with_arguments && frame.call) {
      out_.message(php::Function::kArgumentsFieldNumber, [&] { arguments.write(*frame.call, frames_left); });
    }
    if (frame.file.empty()) return;
    out_.message(php::Function::kLocationFieldNumber, [&] {
      out_.bytes(php::SourceLocation::kFileFieldNumber, frame.file.substr(0, kLongestName));
      out_.integer(php::SourceLocation::kLineFieldNumber, frame.line);
    });
  };
  for (ptrdiff_t i = 0; i < std::ssize(frames); ++i) {
    out_.message(php::StackTrace::kFramesFieldNumber, [&] {
      out_.integer(php::StackTraceFrame::kIndexFieldNumber, i);
      out_.message(php::StackTraceFrame::kFunctionFieldNumber,
                   [&] { write_function(frames[i], std::ssize(frames) - i); });
    });
  }
  return std::make_shared<Backtrace>(Backtrace{std::string(out_.view()), secrets_.size()});
}

void BacktraceWriter::hide_later_secrets(Backtrace& backtrace) const {
  while (backtrace.secrets_known < secrets_.size()) {
    hide_arguments_with(unescaped_piece(secrets_[backtrace.secrets_known++]), backtrace.encoded);
  }
}

}  // namespace Lumo::Sql
