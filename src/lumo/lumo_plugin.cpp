/*
 * Ties a PHP object to its native plugin and keeps the plugin's traced functions by name. link()
 * stores a resource pointing at the plugin in a property of the object, of() follows that path
 * back, and unlink() cuts it. A new trace goes into traced_ and to the dispatcher; untracing moves
 * it to untraced_, which holds it weakly. minit() must come first, since it sets the resource type
 * that the others rely on.
 */
#include "lumo/lumo_plugin.h"

#include "core/php/tessary_guard.h"
#include "lumo/lumo_dispatcher.h"
#include "ycommon/ylogger.h"

namespace {

constexpr std::string_view kLinkProperty = "_objectData";

int resource_type = -1;

// Drops one leading backslash, so "\strlen" and "strlen" share the key "strlen". An empty name
// stays empty.
std::string_view unrooted(std::string_view function) {
  return function.substr(function.starts_with('\\') ? 1 : 0);
}

// The plugin belongs to the manager.
void free_lumo_data_resource(zend_resource* resource) {
  Tessary::shielded(
      [&] { YLOG(Trace, "free_lumo_data_resource({} -> {})", fmt::ptr(resource), fmt::ptr(resource->ptr)); });
}

}  // namespace

void LumoPlugin::minit(int module_number) {
  resource_type = zend_register_list_destructors_ex(free_lumo_data_resource, nullptr,
                                                    "Internal LumoPlugin Data", module_number);
  YLOG(Trace, "registered LumoPlugin resource {}", resource_type);
}

LumoPlugin* LumoPlugin::of(zend_object* object) {
  const YVal data = YentArray(object->properties).at(kLinkProperty);
  // A script can overwrite the property, so the value's type is checked before its pointer is
  // cast.
  if (data.type() != IS_RESOURCE || Z_RES_TYPE_P(data.get()) != resource_type) return nullptr;
  auto* plugin = static_cast<LumoPlugin*>(Z_RES_VAL_P(data.get()));
  // A clone copies the property and so reaches the original's plugin; comparing the objects turns
  // it away. The pointer is null after unlink().
  return plugin && Z_OBJ_P(plugin->object.get()) == object ? plugin : nullptr;
}

LumoPlugin::LumoPlugin(LumoDispatcher& dispatcher, const zval* php_object, std::string_view plugin_name,
                       size_t position)
    : object(php_object),
      name(plugin_name),
      rank(position),
      dispatcher_(dispatcher),
      unrooted_(Z_OBJ_P(php_object)) {
  YLOG(Debug, "Created Lumo plugin {}", name);
}

void LumoPlugin::link() {
  zend_resource* resource = zend_register_resource(this, resource_type);
  ZVAL_RES(resource_.get(), resource);
  add_property_zval_ex(object.get(), kLinkProperty.data(), kLinkProperty.size(), resource_.get());
}

void LumoPlugin::unlink() const {
  // The PHP object's property has its own reference to the resource, which can outlive the plugin.
  // Clearing the pointer makes of() return null from then on.
  if (resource_.is_defined()) Z_RES_VAL_P(resource_.get()) = nullptr;
}

bool LumoPlugin::traceFunction(std::string_view function, LumoPhpCallback enter, LumoPhpCallback leave) {
  YLOG(Debug, "LumoPlugin::traceFunction({})", function);
  if (!enter && !leave) {
    YLOG(Info, "Adding a traced function without callables");
    return false;
  }
  const std::string key(unrooted(function));
  if (traced_.contains(key)) {
    YLOG(Info, "The function {} is already traced", key);
    return false;
  }
  // An expired entry does not block: once the old trace is gone, the same name can be traced
  // again.
  if (const auto old = untraced_.find(key); old != untraced_.end() && !old->second.expired()) {
    YLOG(Info, "The function {} has been traced and callables are still active", key);
    return false;
  }
  const auto trace = std::make_shared<LumoTracedFunction>(
      LumoTracedFunction{*this, key, std::move(enter), std::move(leave)});
  traced_.emplace(key, trace);
  dispatcher_.addTrace(trace);
  YLOG(Debug, "The function {} is now traced", key);
  return true;
}

bool LumoPlugin::untraceFunction(std::string_view function) {
  YLOG(Trace, "LumoPlugin::untraceFunction({})", function);
  const std::string key(unrooted(function));
  // Taken out first: letting go of the callables can run a destructor that comes back here.
  const auto entry = traced_.extract(key);
  if (!entry) {
    YLOG(Info, "The function {} is not traced", key);
    return false;
  }
  // The weak pointer is taken while `entry` still owns the trace. At return `entry` lets go, and
  // the pointer expires unless another holder remains.
  untraced_[key] = entry.mapped();
  YLOG(Debug, "The function {} is no more traced", key);
  return true;
}

bool LumoPlugin::hasTraceFunction(std::string_view function) const {
  return traced_.contains(unrooted(function));
}

void LumoPlugin::setEnabledAfter(std::string_view function) {
  dispatcher_.addEnableTrigger(unrooted(function), *this);
}

void LumoPlugin::trigger() {
  YLOG(Verbose, "LumoPlugin {} enable trigger function called", name);
  enabled = true;
}
