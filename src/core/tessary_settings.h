// The module's globals: the php.ini settings, each under its own name less the prefix "orvane.". The engine
// writes them; they are read at the moment of use, since many can change during a request. Request thread
// only.
#pragma once

#include <cstdint>

#include "core/php/engine.h"

namespace Tessary {

struct Settings {
  // The tracing features run in this process.
  bool enabled;

  char* log_file;
  char* log_file_cli;
  zend_long log_verbosity_level;
  bool use_php_error_log;
  char* daemon_uri;
  char* tmp_dir;
  char* node_name;
  char* cache_dir;

  struct {
    bool enable;
    zend_long cookie_max_age;
    char* plugin_dir;
    bool collect_locals;
    bool collect_errors;
    bool collect_exceptions;
    struct {
      bool errors_warnings;
      bool exceptions;
      bool sql_queries;
    } collect_backtrace;
    zend_long max_backtrace_frames;
    bool collect_raw_output;
    bool collect_sql;
    zend_long max_bound_value_size;
  } lumo;

  struct {
    bool enable;
    bool enable_request;
    zend_long buffer_size;
    zend_long max_string_length;
    zend_long max_array_depth;
    zend_long max_array_elements;
    zend_long max_freq;
    bool trace_time;
    bool trace_memory_usage;
    bool trace_source_lines;
    bool trace_internal_functions;
    bool trace_user_functions;
    bool trace_includes;
    bool trace_arguments;
    bool trace_return_values;
    bool trace_exceptions;
    bool trace_arrays;
    bool trace_write;
    bool trace_headers;
    bool trace_errors;
    bool trace_events;
  } codetracing;

  struct {
    bool enable;
    // Bits of SuperGlobals::selection.
    uint8_t report_super_globals;
  } monitor;

  struct {
    bool enable;
    zend_long daemon_connection_timeout;
  } jobqueue;
};

inline Settings settings;

// The longest time limit in seconds: its milliseconds fit in the 32-bit integers that ZeroMQ takes.
constexpr zend_long kMaxSeconds = INT32_MAX / 1000;

void register_settings(int type, int module_number);

}  // namespace Tessary
