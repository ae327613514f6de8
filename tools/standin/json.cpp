#include "standin/json.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

#include "ycommon/yutils.h"

namespace standin {
namespace {

using google::protobuf::Message;
using Field = google::protobuf::FieldDescriptor;

template <typename Integer>
void append_integer(std::string& out, Integer number) {
  const fmt::format_int text(number);
  out.append(text.data(), text.size());
}

void append_enum(std::string& out, const Field* field, int number) {
  if (const auto* value = field->enum_type()->FindValueByNumber(number)) {
    append_json(out, value->name());
  } else {
    append_integer(out, number);
  }
}

// `index` counts only for a repeated field.
void append_value(std::string& out, const Message& message, const Field* field, int index = 0) {
  const auto& reflection = *message.GetReflection();
#define GET(Type)                                                             \
  (field->is_repeated() ? reflection.GetRepeated##Type(message, field, index) \
                        : reflection.Get##Type(message, field))
  switch (field->cpp_type()) {
    case Field::CPPTYPE_INT32:
      return append_integer(out, GET(Int32));
    case Field::CPPTYPE_INT64:
      return append_integer(out, GET(Int64));
    case Field::CPPTYPE_UINT32:
      return append_integer(out, GET(UInt32));
    case Field::CPPTYPE_UINT64:
      return append_integer(out, GET(UInt64));
    case Field::CPPTYPE_DOUBLE:
      return append_json(out, GET(Double));
    case Field::CPPTYPE_FLOAT:
      return append_json(out, GET(Float));
    case Field::CPPTYPE_ENUM:
      return append_enum(out, field, GET(EnumValue));
    case Field::CPPTYPE_STRING:
      return append_json(out, GET(String));
    case Field::CPPTYPE_MESSAGE:
      return append_json(out, GET(Message));
    case Field::CPPTYPE_BOOL:
      out += GET(Bool) ? "true" : "false";
  }
#undef GET
}

void append_map_entry(std::string& out, const Message& entry) {
  const Field* key = entry.GetDescriptor()->map_key();
  const char* quote = key->cpp_type() == Field::CPPTYPE_STRING ? "" : "\"";
  out += quote;
  append_value(out, entry, key);
  out += quote;
  out += ": ";
  append_value(out, entry, entry.GetDescriptor()->map_value());
}

void append_repeated(std::string& out, const Message& message, const Field* field) {
  const auto& reflection = *message.GetReflection();
  out += field->is_map() ? '{' : '[';
  for (int i = 0, size = reflection.FieldSize(message, field); i < size; ++i) {
    if (i > 0) out += ", ";
    if (field->is_map()) {
      append_map_entry(out, reflection.GetRepeatedMessage(message, field, i));
    } else {
      append_value(out, message, field, i);
    }
  }
  out += field->is_map() ? '}' : ']';
}

bool is_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i++]);
    if (lead < 0x80) continue;
    if (lead < 0xc2 || lead > 0xf4) return false;
    const int tail = lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
    uint32_t code = lead & (0x3f >> tail);
    for (int k = 0; k < tail; ++k) {
      if (i == bytes.size() || (bytes[i] & 0xc0) != 0x80) return false;
      code = code << 6 | (bytes[i++] & 0x3f);
    }
    constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[tail] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
  }
  return true;
}

}  // namespace

void append_json(std::string& out, double number) {
  if (std::isnan(number)) {
    out += R"("NaN")";
  } else if (std::isinf(number)) {
    out += number > 0 ? R"("Infinity")" : R"("-Infinity")";
  } else {
    const std::string text = fmt::to_string(number);
    out += text;
    if (text.find_first_of(".e") == std::string::npos) out += ".0";
  }
}

void append_json(std::string& out, std::string_view bytes) {
  if (!is_utf8(bytes)) {
    fmt::format_to(std::back_inserter(out), R"({{"base64": "{}"}})", YUtils::base64Encode(bytes));
    return;
  }
  out += '"';
  for (const char c : bytes) {
    if (c == '"' || c == '\\') {
      out += {'\\', c};
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<uint8_t>(c) < 0x20 || c == 0x7f) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<int>(c));
    } else {
      out += c;
    }
  }
  out += '"';
}

void append_json(std::string& out, const Message& message) {
  const auto& type = *message.GetDescriptor();
  out += '{';
  const char* separator = "\"";
  for (int i = 0; i < type.field_count(); ++i) {
    const Field* field = type.field(i);
    if (field->has_presence() && !message.GetReflection()->HasField(message, field)) continue;
    out.append(separator).append(field->name()).append("\": ");
    separator = ", \"";
    if (field->is_repeated()) {
      append_repeated(out, message, field);
    } else {
      append_value(out, message, field);
    }
  }
  out += '}';
}

}  // namespace standin
