// Messages and byte strings as JSON, on one line.
#pragma once

#include <google/protobuf/message.h>

#include <string>
#include <string_view>

namespace standin {

// A string if `bytes` is UTF-8, otherwise {"base64": "..."}.
void append_json(std::string& out, std::string_view bytes);

// Numbers that JSON lacks are "NaN", "Infinity" and "-Infinity".
void append_json(std::string& out, double number);

// Fields go by their .proto names and enumerations by name. A field with presence is left out unless set; any
// other is shown even when zero or empty.
void append_json(std::string& out, const google::protobuf::Message& message);

}  // namespace standin
