/*
 * Implements the methods of the PHP class LumoPlugin. The constructor asks the current request's
 * manager for a native plugin, which is linked to the object; the other methods find it again
 * through with_plugin() and pass the work on. Those that return a bool set false beforehand, so
 * that is what an inert object answers.
 */
#include "lumo/lumo_plugin_class.h"

#include "core/php/tessary_guard.h"
#include "lumo/lumo_plugin_manager.h"
#include "lumo/lumo_request.h"

// These need the headers above.
#include <zend_attributes.h>

#include "lumo/lumo_plugin_arginfo.h"

namespace {

using Tessary::view;

// Nothing is done for an inert object.
template <typename Action>
void with_plugin(const zval* object, Action action) {
  Tessary::shielded([&] {
    if (LumoPlugin* plugin = LumoPlugin::of(Z_OBJ_P(object))) action(*plugin);
  });
}

}  // namespace

void register_lumo_plugin_class() {
  register_class_LumoPlugin();
}

ZEND_METHOD(LumoPlugin, __construct) {
  zend_string* name = nullptr;
  bool enabled = false;
  // A failed parse has already raised the PHP error, so there is only to return. Without a second
  // argument `enabled` stays false.
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "S|b", &name, &enabled) != SUCCESS) return;
  RETVAL_NULL();
  Tessary::shielded([&] {
    YLOG(Verbose, "LumoPlugin::__construct({})", view(name));
    const Tessary::Request* request = Tessary::Request::current();
    // Without a manager the object is never linked. It stays inert, and its later method calls do
    // nothing.
    LumoPluginManager* plugins = request && request->lumo ? request->lumo->plugins() : nullptr;
    if (plugins) {
      plugins->createPluginInstance(ZEND_THIS, view(name)).enabled = enabled;
    } else {
      YLOG(Debug, "Constructing LumoPlugin without Lumo request");
    }
  });
}

ZEND_METHOD(LumoPlugin, traceFunction) {
  zend_string* name = nullptr;
  zend_fcall_info unused;
  zend_fcall_info_cache enter_cache{};
  zend_fcall_info_cache leave_cache{};
  const zend_result parsed =
      zend_parse_parameters(ZEND_NUM_ARGS(), "SF!F!", &name, &unused, &enter_cache, &unused, &leave_cache);
  // "F" leaves freeing a trampoline, such as one for __call, to the caller. If the second callable
  // is refused, the first may already have filled its cache, which is let go of here.
  if (parsed != SUCCESS) return zend_release_fcall_info_cache(&enter_cache);
  // A null argument leaves its cache empty and makes a callback that tests false. The callbacks
  // hold references from here on; if no plugin takes them over, they drop these at return.
  LumoPhpCallback enter(enter_cache);
  LumoPhpCallback leave(leave_cache);
  RETVAL_FALSE;
  with_plugin(ZEND_THIS, [&](LumoPlugin& plugin) {
    RETVAL_BOOL(plugin.traceFunction(view(name), std::move(enter), std::move(leave)));
  });
}

ZEND_METHOD(LumoPlugin, untraceFunction) {
  zend_string* name = nullptr;
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "S", &name) != SUCCESS) return;
  RETVAL_FALSE;
  with_plugin(ZEND_THIS, [&](LumoPlugin& plugin) { RETVAL_BOOL(plugin.untraceFunction(view(name))); });
}

ZEND_METHOD(LumoPlugin, hasTraceFunction) {
  zend_string* name = nullptr;
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "S", &name) != SUCCESS) return;
  RETVAL_FALSE;
  with_plugin(ZEND_THIS, [&](const LumoPlugin& plugin) { RETVAL_BOOL(plugin.hasTraceFunction(view(name))); });
}

ZEND_METHOD(LumoPlugin, setEnabledAfter) {
  zend_string* name = nullptr;
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "S", &name) != SUCCESS) return;
  with_plugin(ZEND_THIS, [&](LumoPlugin& plugin) { plugin.setEnabledAfter(view(name)); });
  RETURN_NULL();
}

ZEND_METHOD(LumoPlugin, setEnabled) {
  // Calling setEnabled() without an argument enables the plugin, as the declared default says.
  bool enable = true;
  if (zend_parse_parameters(ZEND_NUM_ARGS(), "|b", &enable) != SUCCESS) return;
  with_plugin(ZEND_THIS, [&](LumoPlugin& plugin) { plugin.enabled = enable; });
  RETURN_NULL();
}

ZEND_METHOD(LumoPlugin, isEnabled) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETVAL_FALSE;
  with_plugin(ZEND_THIS, [&](const LumoPlugin& plugin) { RETVAL_BOOL(plugin.enabled); });
}
