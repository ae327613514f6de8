#include "lumo/sql/lumo_sql_tracker.h"

#include <zend_weakrefs.h>

#include <utility>

#include "core/php/tessary_guard.h"

namespace Lumo::Sql {

namespace {

using Entry = std::shared_ptr<Resource>;

// Resources have no weak references, so we stand in front of the destructor of the engine's list of them,
// which it sets up anew for each request.
Tracker* resource_watcher = nullptr;
dtor_func_t engine_resource_destructor = nullptr;

}  // namespace

Tracker::Tracker() {
  zend_hash_init(&objects_, 0, nullptr, object_freed, true);
}

Tracker::~Tracker() {
  clear();
  zend_hash_destroy(&objects_);
}

void Tracker::attach(const zval* value, std::shared_ptr<Resource> record) {
  detach(value);
  if (Z_TYPE_P(value) == IS_RESOURCE) {
    if (!std::exchange(resource_watcher, this)) {
      engine_resource_destructor = std::exchange(EG(regular_list).pDestructor, resource_freed);
    }
    resources_[Z_RES_HANDLE_P(value)] = std::move(record);
    return;
  }

  zend_object* object = Z_OBJ_P(value);
  auto* entry = new Entry(std::move(record));
  void* added = nullptr;
  if (!Tessary::guarded([&] { added = zend_weakrefs_hash_add_ptr(&objects_, object, entry); })) {
    // At the memory limit the entry is in our table, but the engine would never take it out.
    zend_hash_index_del(&objects_, zend_object_to_weakref_key(object));
  } else if (!added) {
    delete entry;
  }
}

void Tracker::detach(const zval* value) {
  if (Z_TYPE_P(value) == IS_RESOURCE) return forget_resource(Z_RES_HANDLE_P(value));
  zend_weakrefs_hash_del(&objects_, Z_OBJ_P(value));
}

void Tracker::clear() {
  if (std::exchange(resource_watcher, nullptr)) EG(regular_list).pDestructor = engine_resource_destructor;
  resources_.clear();
  zend_weakrefs_hash_clean(&objects_);
}

std::shared_ptr<Resource> Tracker::record_of(const zval* value) const {
  if (Z_TYPE_P(value) == IS_RESOURCE) {
    const auto found = resources_.find(Z_RES_HANDLE_P(value));
    return found == resources_.end() ? nullptr : found->second;
  }
  const void* entry = zend_hash_index_find_ptr(&objects_, zend_object_to_weakref_key(Z_OBJ_P(value)));
  return entry ? *static_cast<const Entry*>(entry) : nullptr;
}

// A record's bound variables go with it, which can run the script's destructors: it leaves the map first.
void Tracker::forget_resource(zend_long handle) {
  if (const auto node = resources_.extract(handle)) node.mapped()->on_php_resource_released();
}

void Tracker::object_freed(zval* entry) {
  const std::unique_ptr<Entry> record(static_cast<Entry*>(Z_PTR_P(entry)));
  (*record)->on_php_resource_released();
}

void Tracker::resource_freed(zval* entry) {
  const zend_long handle = Z_RES_HANDLE_P(entry);
  engine_resource_destructor(entry);
  if (resource_watcher) resource_watcher->forget_resource(handle);
}

}  // namespace Lumo::Sql
