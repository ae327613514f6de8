#include "lumo/lumo_traced_function.h"

#include <unordered_map>

#include "core/php/tessary_convert.h"
#include "lumo/lumo_request.h"
#include "orvane/rpc/lumo/v1/lumo.pb.h"
#include "ycommon/ylogger.h"

namespace {

namespace lumo = orvane::rpc::lumo::v1;

// Encoding runs no code, so the values are only read: a reference taken and dropped would leave them in the
// cycle collector's buffer.
zval* dereferenced(zval* value) {
  ZVAL_DEREF(value);
  return value;
}

void append_item(lumo::Storage& message, const zend_string* key, const zval* rows) {
  if (!key) {
    YLOG(Warning, "Failed to store $storage item. Storage key shall be a string");
    return;
  }
  if (Z_TYPE_P(rows) != IS_ARRAY) {
    YLOG(Warning, "Cannot store an item with key '{}'. Item shall be an array", Tessary::view(key));
    return;
  }
  lumo::StorageData& data = *message.add_data();
  data.set_key(ZSTR_VAL(key), ZSTR_LEN(key));
  YentArray(Z_ARRVAL_P(rows)).for_each([&](zend_long, const zend_string*, zval* row) {
    if (std::optional<std::string> json = Tessary::to_json(row)) data.add_rows(std::move(*json));
  });
}

// How many holders keep each object that we hid hidden.
std::unordered_map<const zend_object*, uint32_t>& hidden_objects() {
  static std::unordered_map<const zend_object*, uint32_t> holders;
  return holders;
}

}  // namespace

LumoUnrooted::LumoUnrooted(zend_object* object) : object_(object) {
  if (!object_) return;
  GC_ADDREF(object_);
  auto& holders = hidden_objects();
  if (const auto found = holders.find(object_); found != holders.end()) {
    ++found->second;
    hidden_ = true;
  } else if (!(GC_FLAGS(object_) & GC_NOT_COLLECTABLE)) {
    GC_ADD_FLAGS(object_, GC_NOT_COLLECTABLE);
    holders.emplace(object_, 1);
    hidden_ = true;
  }
}

LumoUnrooted::~LumoUnrooted() {
  if (!object_) return;
  auto& holders = hidden_objects();
  if (const auto found = holders.find(object_); hidden_ && found != holders.end() && --found->second == 0) {
    holders.erase(found);
    GC_DEL_FLAGS(object_, GC_NOT_COLLECTABLE);
  }
  OBJ_RELEASE(object_);
}

void LumoUnrooted::forget_all() {
  hidden_objects().clear();
}

LumoPhpCallback::LumoPhpCallback(const zend_fcall_info_cache& parsed)
    : callable_(parsed), object_(parsed.object), closure_(parsed.closure) {
  if (*this) zend_fcc_addref(&callable_);
}

LumoPhpCallback::~LumoPhpCallback() {
  if (*this) zend_fcc_dtor(&callable_);
}

void LumoPhpCallback::operator()(const zval* context, const zval* storage) const {
  zval arguments[] = {*context, *storage};
  // The callable's frame lets go of its copies of what it captured and of its static variables, which would
  // leave them, and each value that the callable drops, among the cycle collector's roots; and a collection
  // that they set off would destroy the page's garbage here, at a time of ours. A bailout restores the flag.
  const bool was_protected = gc_protect(true);
  zend_call_known_fcc(&callable_, nullptr, std::size(arguments), arguments, nullptr);
  gc_protect(was_protected);
}

LumoStorage::LumoStorage() {
  zval empty;
  ZVAL_ARR(&empty, zend_new_array(0));
  GC_ADD_FLAGS(Z_ARR(empty), GC_NOT_COLLECTABLE);
  own_ = Z_ARR(empty);
  ZVAL_NEW_REF(reference_.get(), &empty);
}

LumoStorage::~LumoStorage() {
  if (!own_) return;
  zval* items = Z_REFVAL_P(reference_.get());
  if (Z_TYPE_INFO_P(items) == IS_ARRAY_EX && Z_ARR_P(items) == own_) GC_DEL_FLAGS(own_, GC_NOT_COLLECTABLE);
}

void LumoStorage::report(const LumoRequest& request, const std::string& plugin_name) const {
  const zval* items = dereferenced(get());
  if (Z_TYPE_P(items) != IS_ARRAY) {
    YLOG(Warning, "Failed to store $storage content. $storage shall be an array");
    return;
  }
  if (zend_hash_num_elements(Z_ARRVAL_P(items)) == 0) {
    YLOG(Verbose, "Ignored empty $storage variable");
    return;
  }
  if (!request.has_room_for("LUMO_STORAGE")) return;
  lumo::NotifyRequest message;
  lumo::Storage& storage = *message.mutable_storage();
  storage.set_plugin_name(plugin_name);
  YentArray(Z_ARRVAL_P(items)).for_each([&](zend_long, const zend_string* key, zval* rows) {
    append_item(storage, key, dereferenced(rows));
  });
  request.notify("LUMO_STORAGE", message);
}
