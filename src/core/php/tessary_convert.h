// PHP values, stacks and errors in the forms that the daemon receives. Request thread only.
//
// The script notices none of it: nothing is raised, thrown or left changed, and no bailout comes out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/php/engine.h"
#include "core/php/tessary_php_exception.h"
#include "core/php/tessary_php_frame.h"
#include "core/php/tessary_stack_trace.h"
#include "orvane/rpc/php/v1/types.pb.h"

namespace Tessary {

namespace pb = orvane::rpc::php::v1;

// Objects go as JSON text; references are not followed. So that the message stays small enough to build and
// shallow enough to parse, a value that lies too deep is left empty, and arrays end early once the whole has
// grown very large.
void to_proto_yval(pb::YVal& message, zval* value);
void to_proto_yent_array(pb::YentArray& message, zend_array* array);

// Keyed from 0; a sensitive argument goes as an object with no content.
void to_proto_yent_array(pb::YentArray& message, const PhpFuncCallArgs& arguments);

// Appends an element under `name` and returns its value.
pb::YVal& add_element(pb::YentArray& message, std::string_view name);

void to_protobuf(pb::SourceLocation& message, std::string_view file, uint32_t line);
void to_protobuf(pb::StackTrace& message, const StackTrace& trace);

// Type, message and location; the trace only when it is not empty.
void to_protobuf(pb::Error& message, const PhpError& error, const StackTrace& trace);

// As PHP's json_encode, with invalid UTF-8 replaced; nothing when the value cannot be encoded.
std::optional<std::string> to_json(zval* value);

// As PHP's string cast; empty where that would throw. With a limit, a longer text is cut to it (to at least
// nine bytes) and ends in "...cut...".
std::string yval_to_string(zval* value, size_t limit = 0);

}  // namespace Tessary
