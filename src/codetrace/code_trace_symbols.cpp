/*
 * Adds file names, classes and functions to the trace's additional data and returns their
 * addresses there. Interned file names and classes are indexed by pointer, so a repeat costs one
 * lookup; a function's address is left to the caller to keep. Adding a function can also add its
 * class, and either brings its name and, for user code, its file.
 */
#include "codetrace/code_trace_symbols.h"

#include <cstddef>

#include "core/php/yval.h"
#include "core/tessary_settings.h"

namespace CT {

using Tessary::view;

Address Symbols::find_file(const zend_string* name) {
  // Any other name can be freed, as that of evaluated code is, and its place taken by another.
  if (!ZSTR_IS_INTERNED(name)) return data_.string(view(name));
  // An address of 0 from the index means not found. The last name and its address must change
  // together, because file() returns the address whenever the pointer matches.
  const Address known = by_pointer_.find(name);
  last_file_address_ = known ? known : by_pointer_.add(name, data_.string(view(name)));
  last_file_ = name;
  return last_file_address_;
}

template <typename Item>
void Symbols::locate(Item& item, const zend_string* filename, uint32_t line) {
  if (!filename || !Tessary::settings.codetracing.trace_source_lines) return;
  item.file = file(filename);
  item.line = line;
}

Address Symbols::add_class(const zend_class_entry& engine_class) {
  const Address address = data_.item(sizeof(ClassEntry), [&] {
    ClassEntry entry;
    entry.type = engine_class.type;
    entry.flags = engine_class.ce_flags;
    entry.name = data_.string(view(engine_class.name));
    if (engine_class.type == ZEND_USER_CLASS) {
      locate(entry, engine_class.info.user.filename, engine_class.info.user.line_start);
    }
    return entry;
  });
  return by_pointer_.add(&engine_class, address);
}

Address Symbols::add_function(const zend_function& engine_function) {
  const bool user = engine_function.type == ZEND_USER_FUNCTION;
  // An internal function has no source position, so its item is sized to end just before `file`.
  return data_.item(user ? sizeof(Function) : offsetof(Function, file), [&] {
    const auto& common = engine_function.common;
    Function entry;
    entry.type = common.type;
    entry.flags = common.fn_flags;
    entry.name = data_.string(view(common.function_name));
    if (common.scope) entry.scope = class_entry(*common.scope);
    if (user) locate(entry, engine_function.op_array.filename, engine_function.op_array.line_start);
    return entry;
  });
}

}  // namespace CT
