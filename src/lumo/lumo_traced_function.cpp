#include "lumo/lumo_traced_function.h"

#include "core/php/tessary_convert.h"
#include "lumo/lumo_request.h"
#include "orvane/rpc/lumo/v1/lumo.pb.h"
#include "ycommon/ylogger.h"

namespace {

namespace lumo = orvane::rpc::lumo::v1;

// Encoding can run PHP code, which must find the arrays shared and so change only copies of them.
YVal hold(zval* value) {
  ZVAL_DEREF(value);
  return YVal(value);
}

void append_item(lumo::Storage& message, const zend_string* key, const YVal& rows) {
  if (!key) {
    YLOG(Warning, "Failed to store $storage item. Storage key shall be a string");
    return;
  }
  if (rows.type() != IS_ARRAY) {
    YLOG(Warning, "Cannot store an item with key '{}'. Item shall be an array", Tessary::view(key));
    return;
  }
  lumo::StorageData& data = *message.add_data();
  data.set_key(ZSTR_VAL(key), ZSTR_LEN(key));
  YentArray(Z_ARRVAL_P(rows.get())).for_each([&](zend_long, const zend_string*, zval* row) {
    if (std::optional<std::string> json = Tessary::to_json(row)) data.add_rows(std::move(*json));
  });
}

}  // namespace

LumoUnrooted::LumoUnrooted(zend_object* object) : object_(object) {
  if (!object_) return;
  GC_ADDREF(object_);
  hidden_ = !(GC_FLAGS(object_) & GC_NOT_COLLECTABLE);
  if (hidden_) GC_ADD_FLAGS(object_, GC_NOT_COLLECTABLE);
}

LumoUnrooted::~LumoUnrooted() {
  if (!object_) return;
  if (hidden_) GC_DEL_FLAGS(object_, GC_NOT_COLLECTABLE);
  OBJ_RELEASE(object_);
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
  const YVal items = hold(get());
  if (items.type() != IS_ARRAY) {
    YLOG(Warning, "Failed to store $storage content. $storage shall be an array");
    return;
  }
  if (zend_hash_num_elements(Z_ARRVAL_P(items.get())) == 0) {
    YLOG(Verbose, "Ignored empty $storage variable");
    return;
  }
  if (!request.has_room_for("LUMO_STORAGE")) return;
  lumo::NotifyRequest message;
  lumo::Storage& storage = *message.mutable_storage();
  storage.set_plugin_name(plugin_name);
  YentArray(Z_ARRVAL_P(items.get())).for_each([&](zend_long, const zend_string* key, zval* rows) {
    append_item(storage, key, hold(rows));
  });
  request.notify("LUMO_STORAGE", message);
}
