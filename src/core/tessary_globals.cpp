#include "core/tessary_globals.h"

#include <algorithm>
#include <array>

#include "core/php/tessary_sensitive_data.h"
#include "core/tessary_request.h"
#include "core/tessary_settings.h"
#include "link/tessary_config.h"
#include "link/tessary_rpc_queue.h"
#include "ycommon/ylogger.h"
#include "ycommon/yutils.h"
#include "yrpc/client.h"

namespace Tessary {

namespace {

constexpr std::array<std::string_view, 4> kSupportedSapis = {"apache2handler", "fpm-fcgi", "cli-server",
                                                             "cgi-fcgi"};

zeromq::ctx context;

void set_version(orvane::rpc::v1::VersionInfo& version, uint32_t major, uint32_t minor, uint32_t patch) {
  version.set_major(major);
  version.set_minor(minor);
  version.set_patch(patch);
}

}  // namespace

Globals::Globals() {
  instance_ = this;
}

Globals::~Globals() {
  if (client) {
    client = nullptr;
    YLOG(Info, "yent-rpc transport client destroyed");
  }
  instance_ = nullptr;
}

zeromq::ctx& Globals::rpc_zeromq_ctx() {
  return context;
}

rpc::Versions Globals::versions() {
  rpc::Versions versions;
  set_version(versions.extension, ORVANE_VERSION_NUMBERS);
  // The PHP that runs us, which may be a later patch release than the one we were built against.
  const unsigned php = php_version_id();
  set_version(versions.php, php / 10000, php / 100 % 100, php % 100);
  versions.php.set_api(ZEND_MODULE_API_NO);
  return versions;
}

bool Globals::minit() {
  init_globals();

  YLOG(Debug, "Creating ZeroMQ context");
  if (!context.create()) {
    YLOG(Error, "Failed to create ZeroMQ context: {}", context.error());
    return false;
  }
  YLOG(Info, "Created 0MQ context (yent-rpc API: {})", orvane::rpc::kApiVersion);

  if (!isSupportedSapi() && !isCliMode() && settings.jobqueue.enable) {
    YLOG(Always, "Orvane Job Queue disabled for this SAPI");
    settings.jobqueue.enable = false;
  }

  settings.enabled = choose_tracing();
  if (settings.enabled) {
    Config::minit(view(settings.cache_dir));
    errorHandler.minit();
    execHandler.minit();
    SensitiveDataHandler::minit();
    Request::watch_peak_resets();
  }
  return true;
}

void Globals::init_globals() {
  std::string tmpdir(view(settings.tmp_dir));
  if (tmpdir.empty()) tmpdir = view(std::getenv("TMPDIR"));
  if (tmpdir.empty()) tmpdir = "/tmp/";
  YLOG(Debug, "Using TMPDIR {}{}", tmpdir, tmpdir.ends_with('/') ? "" : "/");

  host_name_ = YUtils::getHostname();
  YLOG(Debug, "Using host name {}", host_name_);
}

bool Globals::choose_tracing() {
  if (!settings.lumo.enable && !settings.codetracing.enable && !settings.monitor.enable) {
    YLOG(Always, "Orvane tracing disabled because all the tracing functions are disabled");
    return false;
  }
  if (!isSupportedSapi()) {
    YLOG(Always, "Orvane tracing disabled for this SAPI");
    settings.lumo.enable = settings.codetracing.enable = settings.monitor.enable = false;
    return false;
  }
  return true;
}

void Globals::mshutdown() {
  if (!settings.enabled) return;
  Request::unwatch_peak_resets();
  execHandler.mshutdown();
  sapiHandler.mshutdown();
  errorHandler.mshutdown();
  // The sender thread writes to the store.
  rpc::Queue::destroy_instance();
  Config::mshutdown();
}

void Globals::shutdown() {
  if (!context) return;
  YLOG(Debug, "terminating ZeroMQ context");
  context.terminate();
  YLOG(Info, "Destroyed 0MQ context");
}

void Globals::pre_activate() {
  if (client) return;
  client = std::make_unique<orvane::transport::Client>(
      rpc::blocking_client_config(context, node_name(), settings.daemon_uri, versions()));
  YLOG(Info, "yent-rpc transport client created with endpoint {}", settings.daemon_uri);
}

bool Globals::activate() {
  deactivate();
  rpc::Queue* queue = rpc::Queue::instance();
  if (!queue) {
    queue =
        rpc::Queue::ensure_instance({&context, settings.daemon_uri, host_name(), node_name(), versions()});
  }
  if (!queue->usable) return false;

  request = std::make_unique<Request>(*this, queue->next_token.fetch_add(1, std::memory_order_relaxed));
  sapiHandler.activate();
  execHandler.activate(request->tracing_enabled);
  return true;
}

void Globals::deactivate() {
  if (!request) return;
  execHandler.reset();
  sapiHandler.reset();
  errorHandler.reset();
  request = nullptr;
}

bool Globals::isCliMode() {
  if (!cli_mode_) {
    cli_mode_ = view(sapi_module.name) == "cli";
    if (*cli_mode_) YLOG(Info, "Detected PHP CLI Mode");
  }
  return *cli_mode_;
}

bool Globals::isSupportedSapi() {
  if (!supported_sapi_) {
    YLOG(Info, "Checking SAPI {}", sapi_module.name);
    supported_sapi_ = std::count(kSupportedSapis.begin(), kSupportedSapis.end(), sapi_module.name) != 0;
  }
  return *supported_sapi_;
}

const std::string& Globals::node_name() {
  if (node_name_.empty()) {
    node_name_ = view(settings.node_name).empty() ? host_name_ : settings.node_name;
    YLOG(Debug, "Using node name {}", node_name_);
  }
  return node_name_;
}

}  // namespace Tessary
