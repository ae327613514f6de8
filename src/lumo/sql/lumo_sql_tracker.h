// Ties records to the script's objects and resources without keeping those alive, so that destructors,
// disconnects, rollbacks and locks all come when they would without us. A record goes the moment its value
// does; a later value at the same handle or address never finds it.
//
// One at a time, on the request thread. It must be cleared by the end of the request's `rshutdown`.
#pragma once

#include <memory>
#include <unordered_map>

#include "core/php/engine.h"

namespace Lumo::Sql {

// A record that stands for a PHP object or resource.
struct Resource {
  virtual ~Resource() = default;

  // Called from inside the engine's freeing of the value, or when the record is untied from it.
  virtual void on_php_resource_released() {}
};

class Tracker {
 public:
  Tracker();
  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;
  ~Tracker();

  // `value` is an object or a resource. The record replaces the one it had.
  void attach(const zval* value, std::shared_ptr<Resource> record);
  void detach(const zval* value);
  void clear();

  // Null when the value has no record, or one of another type.
  template <typename T>
  std::shared_ptr<T> find(const zval* value) const {
    return std::dynamic_pointer_cast<T>(record_of(value));
  }

 private:
  static void object_freed(zval* entry);
  static void resource_freed(zval* entry);

  std::shared_ptr<Resource> record_of(const zval* value) const;
  void forget_resource(zend_long handle);

  // The engine takes an object's entry out when it frees the object.
  HashTable objects_;
  std::unordered_map<zend_long, std::shared_ptr<Resource>> resources_;
};

}  // namespace Lumo::Sql
