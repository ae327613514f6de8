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

// Objects go as JSON text, as to_json writes it; references are not followed. So that the message stays small
// enough to build and shallow enough to parse, a value that lies too deep is left empty, and arrays end early
// once the whole has grown very large.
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

// Whether an object can be shown from its properties alone: reading them runs none of the script's code (no
// jsonSerialize, property hook or lazy initialiser) and makes the engine build nothing.
bool is_plain(const zend_object* object);

// Calls `visit(index, name, value)` for each initialised public property of a plain object, in PHP's order,
// until it returns false; returns whether it went through them all. `name` is null for an integer key.
template <typename Visitor>
bool for_each_public_property(zend_object* object, Visitor&& visit) {
  if (object->properties) {
    zend_ulong index = 0;
    zend_string* name = nullptr;
    zval* value = nullptr;
    ZEND_HASH_FOREACH_KEY_VAL_IND(object->properties, index, name, value) {
      // Private and protected names begin with a NUL byte.
      if (name && ZSTR_LEN(name) > 0 && ZSTR_VAL(name)[0] == '\0') continue;
      if (!visit(index, static_cast<const zend_string*>(name), value)) return false;
    }
    ZEND_HASH_FOREACH_END();
    return true;
  }
  // Asking the engine for the table would make it build one that the object then keeps.
  for (int i = 0; i < object->ce->default_properties_count; ++i) {
    const zend_property_info* info = object->ce->properties_info_table[i];
    if (!info || !(info->flags & ZEND_ACC_PUBLIC)) continue;
    zval* value = OBJ_PROP(object, info->offset);
    if (!Z_ISUNDEF_P(value) && !visit(zend_ulong{0}, static_cast<const zend_string*>(info->name), value)) {
      return false;
    }
  }
  return true;
}

// As PHP's json_encode, with invalid UTF-8 replaced, except that no code of the script runs and nothing is
// held: an object that is not plain is {}. Nothing when the value cannot be encoded.
std::optional<std::string> to_json(zval* value);

// How an object shows where only its __toString() could turn it into text: "<object CLASS>".
std::string object_stand_in(const zend_object* object);

// As PHP's string cast, except that an object, whose cast could run its __toString, is its stand-in.
// Empty where the cast would throw. With a limit, a longer text is cut to it (to at least nine bytes) and
// ends in "...cut...".
std::string yval_to_string(zval* value, size_t limit = 0);

}  // namespace Tessary
