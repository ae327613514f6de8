// Gives the engine's files, classes and functions their addresses in one trace's additional data. It takes no
// reference to anything, and remembers by pointer only what the engine keeps until the request ends. Request
// thread only.
#pragma once

#include "codetrace/code_trace_additional_data.h"
#include "core/php/engine.h"
#include "core/php/tessary_php_function.h"

namespace CT {

class Symbols {
 public:
  explicit Symbols(AdditionalData& data) : data_(data) {}

  Address file(const zend_string* name) { return name == last_file_ ? last_file_address_ : find_file(name); }

  Address class_entry(const zend_class_entry& engine_class) {
    const Address known = by_pointer_.find(&engine_class);
    return known ? known : add_class(engine_class);
  }

  // The address is kept in the slot of `record`, which is that of `engine_function`.
  Address function(const zend_function& engine_function, Tessary::PhpFunction& record) {
    const Address known = address_in(record);
    return known ? known : keep_address(record, add_function(engine_function));
  }

  // 0 for null.
  Address string(const char* text) { return text ? data_.string(text) : 0; }

  // Code tracing's slot of a function or a frame holds an address.
  static Address address_in(const Tessary::PhpResourceStorage& storage) {
    return reinterpret_cast<uintptr_t>(storage.resource<void>(Tessary::Feature::CodeTrace));
  }

  static Address keep_address(Tessary::PhpResourceStorage& storage, Address address) {
    static_assert(sizeof(void*) == sizeof address);
    storage.set_resource(Tessary::Feature::CodeTrace, reinterpret_cast<void*>(address));
    return address;
  }

 private:
  Address find_file(const zend_string* name);
  Address add_class(const zend_class_entry& engine_class);
  Address add_function(const zend_function& engine_function);

  template <typename Item>
  void locate(Item& item, const zend_string* filename, uint32_t line);

  AdditionalData& data_;
  AddressIndex by_pointer_;
  const zend_string* last_file_ = nullptr;
  Address last_file_address_ = 0;
};

}  // namespace CT
