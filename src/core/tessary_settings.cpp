#include "core/tessary_settings.h"

#include "core/collectors/tessary_super_globals.h"
#include "ycommon/yutils.h"

namespace Tessary {

namespace {

ZEND_INI_MH(OnUpdateSuperGlobalsString) {
  (void)entry, (void)mh_arg3, (void)stage;
  *reinterpret_cast<uint8_t*>(ZEND_INI_GET_ADDR()) = SuperGlobals::parse_selection(view(new_value));
  return SUCCESS;
}

// The whole numbers that a setting takes, read as PHP reads a quantity (its prefixes 0x, 0o and 0b, and
// its suffixes K, M and G) where the setting is one, else as a decimal number. Any other value is refused
// whole, with PHP's warning, rather than read up to where it stops being a number, wrapped, or moved into
// range unseen. The engine then keeps the value before, which at start-up is the default, so that
// ini_get() always shows the value in force.
struct Range {
  zend_long least;
  zend_long most;
  const char* unit;
  bool suffixes;
};

constexpr Range kSeconds{0, kMaxSeconds, "seconds", false};
// A trace's length is sent in 32 bits, which the recorder keeps within.
constexpr Range kBufferBytes{512 << 10, zend_long{4} << 30, "bytes", true};
// The lengths and counts in a trace are 32-bit; 0 keeps nothing.
constexpr Range kStringBytes{0, INT32_MAX, "bytes", true};
constexpr Range kElements{0, INT32_MAX, "elements", true};
// Each level is a call, perhaps on a fiber's small stack.
constexpr Range kLevels{0, 64, "levels", true};

bool parse(zend_string* text, const Range& range, zend_long& value) {
  bool whole = false;
  if (!range.suffixes) {
    value = YUtils::to_long(view(text), &whole);
  } else if (!YUtils::trim(view(text)).empty()) {
    // PHP says why a quantity is malformed, and what it would make of it, which is refused here.
    zend_string* malformed = nullptr;
    value = zend_ini_parse_quantity(text, &malformed);
    whole = !malformed;
    if (malformed) zend_string_release(malformed);
  }
  return whole && value >= range.least && value <= range.most;
}

ZEND_INI_MH(OnUpdateRange) {
  (void)stage;
  const Range& range = *static_cast<const Range*>(mh_arg3);
  zend_long value = 0;
  if (!parse(new_value, range, value)) {
    zend_error(E_WARNING,
               "Invalid \"%s\" setting. \"%s\" is not a number of %s from " ZEND_LONG_FMT " to " ZEND_LONG_FMT
               ", keeping \"%s\"",
               ZSTR_VAL(entry->name), ZSTR_VAL(new_value), range.unit, range.least, range.most,
               entry->value ? ZSTR_VAL(entry->value) : entry->def->value);
    return FAILURE;
  }
  *reinterpret_cast<zend_long*>(ZEND_INI_GET_ADDR()) = value;
  return SUCCESS;
}

#define SETTING(name, value, scope, handler) \
  STD_PHP_INI_ENTRY("orvane." #name, value, PHP_INI_##scope, handler, name, Settings, settings)
#define RANGED(name, value, scope, range)                                                                    \
  ZEND_INI_ENTRY3("orvane." #name, value, PHP_INI_##scope, OnUpdateRange, (void*)XtOffsetOf(Settings, name), \
                  (void*)&settings, (void*)&range)
#define SWITCH(name, value, scope) \
  STD_PHP_INI_BOOLEAN("orvane." #name, value, PHP_INI_##scope, OnUpdateBool, name, Settings, settings)

// clang-format off
PHP_INI_BEGIN()
  SETTING(log_file,                              "",     SYSTEM, OnUpdateString)
  SETTING(log_file_cli,                          "",     SYSTEM, OnUpdateString)
  SETTING(log_verbosity_level,                   "2",    SYSTEM, OnUpdateLong)
  SWITCH(use_php_error_log,                      "0",    SYSTEM)
  SETTING(daemon_uri,           "tcp://127.0.0.1:10090", SYSTEM, OnUpdateStringUnempty)
  SETTING(tmp_dir,                               "",     SYSTEM, OnUpdateString)
  SETTING(node_name,                             "",     SYSTEM, OnUpdateString)
  SETTING(cache_dir,      "/opt/yent/tessary/var/cache", SYSTEM, OnUpdateString)

  SWITCH(lumo.enable,                            "1",    SYSTEM)
  SETTING(lumo.cookie_max_age,                   "60",   SYSTEM, OnUpdateLong)
  SETTING(lumo.plugin_dir,                       "",     SYSTEM, OnUpdateString)
  SWITCH(lumo.collect_locals,                    "1",    ALL)
  SWITCH(lumo.collect_errors,                    "1",    ALL)
  SWITCH(lumo.collect_exceptions,                "1",    ALL)
  SWITCH(lumo.collect_backtrace.errors_warnings, "1",    ALL)
  SWITCH(lumo.collect_backtrace.exceptions,      "1",    ALL)
  SETTING(lumo.max_backtrace_frames,             "0",    ALL,    OnUpdateLong)
  SWITCH(lumo.collect_raw_output,                "1",    ALL)
  SWITCH(lumo.collect_sql,                       "1",    ALL)
  SWITCH(lumo.collect_backtrace.sql_queries,     "1",    ALL)
  SETTING(lumo.max_bound_value_size,             "1",    ALL,    OnUpdateLong)

  SWITCH(codetracing.enable,                     "1",    SYSTEM)
  SWITCH(codetracing.enable_request,             "0",    SYSTEM)
  RANGED(codetracing.buffer_size,                "10M",  SYSTEM, kBufferBytes)
  RANGED(codetracing.max_string_length,          "48",   ALL,    kStringBytes)
  RANGED(codetracing.max_array_depth,            "2",    ALL,    kLevels)
  RANGED(codetracing.max_array_elements,         "10",   ALL,    kElements)
  SETTING(codetracing.max_freq,                  "1",    ALL,    OnUpdateLong)
  SWITCH(codetracing.trace_time,                 "1",    ALL)
  SWITCH(codetracing.trace_memory_usage,         "1",    ALL)
  SWITCH(codetracing.trace_source_lines,         "1",    ALL)
  SWITCH(codetracing.trace_internal_functions,   "1",    ALL)
  SWITCH(codetracing.trace_user_functions,       "1",    ALL)
  SWITCH(codetracing.trace_includes,             "1",    ALL)
  SWITCH(codetracing.trace_arguments,            "1",    ALL)
  SWITCH(codetracing.trace_return_values,        "1",    ALL)
  SWITCH(codetracing.trace_exceptions,           "1",    ALL)
  SWITCH(codetracing.trace_arrays,               "1",    ALL)
  SWITCH(codetracing.trace_write,                "1",    ALL)
  SWITCH(codetracing.trace_headers,              "1",    ALL)
  SWITCH(codetracing.trace_errors,               "1",    ALL)
  SWITCH(codetracing.trace_events,               "1",    ALL)

  SWITCH(monitor.enable,                         "1",    SYSTEM)
  SETTING(monitor.report_super_globals,          "SRC",  ALL,    OnUpdateSuperGlobalsString)

  SWITCH(jobqueue.enable,                        "1",    SYSTEM)
  RANGED(jobqueue.daemon_connection_timeout,     "3",    SYSTEM, kSeconds)
PHP_INI_END()
// clang-format on

}  // namespace

void register_settings(int type, int module_number) {
  REGISTER_INI_ENTRIES();
}

}  // namespace Tessary
