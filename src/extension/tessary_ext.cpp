// The entries that PHP looks up in the library. It loads us as an engine extension, whose start-up starts the
// ordinary module.

#include <memory>

#include "core/lumo_log_php_sink.h"
#include "core/php/tessary_guard.h"
#include "core/tessary_settings.h"
#include "core/tessary_version.h"
#include "extension/orvane_arginfo.h"
#include "extension/tessary_lifecycle.h"
#include "ycommon/ylogger.h"
#include "yrpc/registry.h"

// These need the headers above.
#include <zend_extensions.h>
#include <ext/standard/info.h>

namespace {

using Tessary::settings;
using Tessary::shielded;
using Tessary::view;

// Not a smart pointer: a process that exits without shutting PHP down must not run our shutdown either.
Tessary::Lifecycle* lifecycle = nullptr;

// The opcode cache runs a request of its own, for preloading, while the modules are still starting.
bool is_real_request(const char* step) {
  if (!php_during_module_startup()) return true;
  YLOG(Debug, "{} ignored during module startup", step);
  return false;
}

void attach_log_sinks() {
  if (settings.use_php_error_log) LumoLogPhpSink::attach();
  const bool own_file = lifecycle->globals.isCliMode() && !view(settings.log_file_cli).empty();
  const char* path = own_file ? settings.log_file_cli : settings.log_file;
  if (view(path).empty()) return;
  YLogger::instance().addSink(std::make_unique<YLogger::FileSink>(path),
                              static_cast<YLogger::Level>(static_cast<int8_t>(settings.log_verbosity_level)));
}

void construct_globals(void*) {
  YLOG(Debug, "GINIT");
  settings = {};
  shielded([] { lifecycle = new Tessary::Lifecycle; });
}

void destroy_globals(void*) {
  YLOG(Debug, "GSHUTDOWN");
  delete std::exchange(lifecycle, nullptr);
}

PHP_MINIT_FUNCTION(tessary) {
  if (!lifecycle) return FAILURE;
  Tessary::register_settings(type, module_number);
  register_orvane_symbols(module_number);

  bool started = false;
  shielded([&] {
    attach_log_sinks();
    YLOG(Always, "{} v{}", Tessary::kName, Tessary::kVersionText);
    YLOG(Debug, "MINIT");
    started = lifecycle->minit(module_number);
    if (started) YLOG(Always, "Orvane for PHP {} initialized", php_version());
  });
  LumoLogPhpSink::flush();
  return started ? SUCCESS : FAILURE;
}

PHP_MSHUTDOWN_FUNCTION(tessary) {
  YLOG(Debug, "MSHUTDOWN");
  LumoLogPhpSink::detach();
  shielded([] { lifecycle->mshutdown(); });
  YLOG(Always, "Orvane finalized");
  UNREGISTER_INI_ENTRIES();
  return SUCCESS;
}

// The engine's macros name parameters that these two have no use for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

PHP_RINIT_FUNCTION(tessary) {
  if (settings.enabled && is_real_request("RINIT")) {
    YLOG(Debug, "RINIT");
    shielded([] { lifecycle->rinit(); });
  }
  LumoLogPhpSink::schedule();
  return SUCCESS;
}

PHP_RSHUTDOWN_FUNCTION(tessary) {
  if (settings.enabled && is_real_request("RSHUTDOWN")) {
    YLOG(Debug, "RSHUTDOWN");
    shielded([] { lifecycle->rshutdown(); });
  }
  LumoLogPhpSink::flush();
  return SUCCESS;
}

#pragma GCC diagnostic pop

PHP_MINFO_FUNCTION(tessary) {
  const auto state = [](bool on) { return on ? "Enabled" : "Disabled"; };
  const fmt::format_int api(orvane::rpc::kApiVersion);
  php_info_print_table_start();
  php_info_print_table_row(2, "Orvane", state(settings.enabled));
  php_info_print_table_row(2, "Lumo", state(settings.lumo.enable));
  php_info_print_table_row(2, "Monitoring", state(settings.monitor.enable));
  php_info_print_table_row(2, "Code Tracing", state(settings.codetracing.enable));
  php_info_print_table_row(2, "Job Queue", state(settings.jobqueue.enable));
  php_info_print_table_row(2, "Version", Tessary::kVersionText);
  php_info_print_table_row(2, "yent-rpc API", api.c_str());
  php_info_print_table_end();
  DISPLAY_INI_ENTRIES();
}

zend_module_entry tessary_module_entry = {
    STANDARD_MODULE_HEADER,
    Tessary::kName,
    ext_functions,
    PHP_MINIT(tessary),
    PHP_MSHUTDOWN(tessary),
    PHP_RINIT(tessary),
    PHP_RSHUTDOWN(tessary),
    PHP_MINFO(tessary),
    Tessary::kVersion,
    sizeof settings,
    &settings,
    construct_globals,
    destroy_globals,
    nullptr,
    STANDARD_MODULE_PROPERTIES_EX,
};

int tessary_extension_startup(zend_extension*) {
  if (zend_startup_module(&tessary_module_entry) != SUCCESS) return FAILURE;
  YLOG(Debug, "STARTUP");
  return SUCCESS;
}

void tessary_extension_shutdown(zend_extension*) {
  YLOG(Debug, "SHUTDOWN");
  shielded(Tessary::Globals::shutdown);
  YLogger::destroyInstance();
}

void tessary_extension_activate() {
  if (!lifecycle || !is_real_request("Activate")) return;
  shielded([] {
    lifecycle->globals.pre_activate();
    if (!settings.enabled) return;
    YLOG(Debug, "ACTIVATE");
    lifecycle->activate();
  });
}

void tessary_extension_deactivate() {
  if (!lifecycle || !is_real_request("Deactivate") || !settings.enabled) return;
  YLOG(Debug, "DEACTIVATE");
  shielded([] { lifecycle->deactivate(); });
}

constexpr zend_extension describe_extension() {
  zend_extension entry{};
  entry.name = Tessary::kName;
  entry.version = Tessary::kVersionText;
  entry.author = "the Orvane authors";
  entry.URL = "";
  entry.copyright = "Copyright (c)";
  entry.startup = tessary_extension_startup;
  entry.shutdown = tessary_extension_shutdown;
  entry.activate = tessary_extension_activate;
  entry.deactivate = tessary_extension_deactivate;
  entry.resource_number = -1;
  return entry;
}

}  // namespace

ZEND_GET_MODULE(tessary)

extern "C" {
ZEND_DLEXPORT zend_extension_version_info extension_version_info = {ZEND_EXTENSION_API_NO,
                                                                    ZEND_EXTENSION_BUILD_ID};
ZEND_DLEXPORT zend_extension zend_extension_entry = describe_extension();
}
