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

// Only a whole number of seconds is taken, and not one that would wrap once in milliseconds: anything else is
// refused, rather than become another limit. The engine then keeps the value before, which at start-up is the
// default.
ZEND_INI_MH(OnUpdateSeconds) {
  (void)mh_arg3, (void)stage;
  bool whole = false;
  const int64_t seconds = YUtils::to_long(view(new_value), &whole);
  if (!whole || seconds < 0 || seconds > kMaxSeconds) {
    zend_error(E_WARNING,
               "Invalid \"%s\" setting. \"%s\" is not a number of seconds from 0 to " ZEND_LONG_FMT
               ", keeping \"%s\"",
               ZSTR_VAL(entry->name), ZSTR_VAL(new_value), kMaxSeconds,
               entry->value ? ZSTR_VAL(entry->value) : entry->def->value);
    return FAILURE;
  }
  *reinterpret_cast<zend_long*>(ZEND_INI_GET_ADDR()) = seconds;
  return SUCCESS;
}

#define SETTING(name, value, scope, handler) \
  STD_PHP_INI_ENTRY("orvane." #name, value, PHP_INI_##scope, handler, name, Settings, settings)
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
  SETTING(codetracing.buffer_size,               "10M",  SYSTEM, OnUpdateLong)
  SETTING(codetracing.max_string_length,         "48",   ALL,    OnUpdateLong)
  SETTING(codetracing.max_array_depth,           "2",    ALL,    OnUpdateLong)
  SETTING(codetracing.max_array_elements,        "10",   ALL,    OnUpdateLong)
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
  SETTING(jobqueue.daemon_connection_timeout,    "3",    SYSTEM, OnUpdateSeconds)
PHP_INI_END()
// clang-format on

}  // namespace

void register_settings(int type, int module_number) {
  REGISTER_INI_ENTRIES();
}

}  // namespace Tessary
