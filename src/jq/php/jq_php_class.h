// A PHP class whose every object carries a native `T`. Request thread only.
//
// The class can be cloned if `T` can be assigned. A `T` that holds PHP values shows them to the cycle
// collector through a member `add_to(zend_get_gc_buffer*)`. Its default constructor must not throw.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "jq/php/jq_method.h"

namespace Tessary::JQ {

// The PHP interface of a family of native classes. Set at module start.
template <typename Family>
inline zend_class_entry* php_interface = nullptr;

template <typename T>
class PhpClass {
 public:
  // At each module start.
  static void bind(zend_class_entry* registered) {
    entry = registered;
    entry->create_object = create_object;
    entry->default_object_handlers = &handlers_;
    handlers_ = std_object_handlers;
    handlers_.offset = offsetof(Wrapper, object);
    handlers_.free_obj = free_object;
    handlers_.clone_obj = nullptr;
    if constexpr (std::is_copy_assignable_v<T>) handlers_.clone_obj = clone_object;
    if constexpr (requires { &T::add_to; }) handlers_.get_gc = get_gc;
  }

  static bool is_class_of(const zval* object) { return Z_OBJCE_P(object) == entry; }

  static T& get_me(zend_object* object) { return *std::launder(static_cast<T*>(storage_of(object))); }
  static T& get_me(const zval* object) { return get_me(Z_OBJ_P(object)); }

  // Puts a new object into `result`.
  static T& instantiate(zval* result) {
    unwinding([&] { ZVAL_OBJ(result, create_object(entry)); });
    return get_me(result);
  }

  static inline zend_class_entry* entry = nullptr;

 private:
  struct Wrapper {
    alignas(T) std::byte native[sizeof(T)];
    zend_object object;
  };
  static_assert(alignof(T) <= ZEND_MM_ALIGNMENT);

  static void* storage_of(zend_object* object) {
    return reinterpret_cast<std::byte*>(object) - offsetof(Wrapper, object);
  }

  static zend_object* create_object(zend_class_entry* type) {
    auto* wrapper = static_cast<Wrapper*>(zend_object_alloc(sizeof(Wrapper), type));
    zend_object_std_init(&wrapper->object, type);
    new (wrapper->native) T();
    object_properties_init(&wrapper->object, type);
    return &wrapper->object;
  }

  static void free_object(zend_object* object) {
    // First, so that no weak reference leads here from the destructor of a value that `T` holds.
    zend_object_std_dtor(object);
    get_me(object).~T();
  }

  static zend_object* clone_object(zend_object* original) {
    zend_object* copy = create_object(original->ce);
    zend_objects_clone_members(copy, original);
    run_method(original->ce, "__clone", [&] { get_me(copy) = get_me(original); });
    return copy;
  }

  static zend_array* get_gc(zend_object* object, zval** table, int* count) {
    zend_get_gc_buffer* references = zend_get_gc_buffer_create();
    get_me(object).add_to(references);
    zend_get_gc_buffer_use(references, table, count);
    return object->properties;
  }

  static inline zend_object_handlers handlers_;
};

// Puts a new object that holds `value` into `result`.
template <typename T>
void create_php_obj(zval* result, T&& value) {
  PhpClass<std::remove_cvref_t<T>>::instantiate(result) = std::forward<T>(value);
}

}  // namespace Tessary::JQ
