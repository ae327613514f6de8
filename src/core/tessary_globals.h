// The one process-wide object: the hook managers, the request thread's client, the current request, and what
// the features keep from one request to the next. It lives from the module's globals start-up to their
// shutdown, which a server may go through several times. Request thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/hooks/tessary_error_handler.h"
#include "core/hooks/tessary_exec_handler.h"
#include "core/hooks/tessary_sapi_handler.h"
#include "core/tessary_feature.h"

namespace orvane::transport {
class Client;
}
namespace zeromq {
class ctx;
}

namespace Tessary {

class Request;

namespace rpc {
struct Versions;
}

class Globals {
 public:
  Globals();
  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;
  ~Globals();

  static Globals* instance() { return instance_; }

  // Outlives this object: it is terminated by `shutdown`.
  static zeromq::ctx& rpc_zeromq_ctx();
  static rpc::Versions versions();

  // Decides which features run under this SAPI, and clears the settings of the others. Installs the hooks
  // when any tracing feature is left.
  bool minit();
  void mshutdown();
  static void shutdown();

  // Under every SAPI.
  void pre_activate();

  // Makes the request object, unless there is no way to the daemon.
  bool activate();
  void deactivate();

  bool isCliMode();
  bool isSupportedSapi();
  const std::string& host_name() const { return host_name_; }
  const std::string& node_name();

  // A feature's process-wide data, made on first use.
  template <typename T>
  T& resource(Feature feature) {
    if (!resources_[feature]) resources_[feature] = std::make_shared<T>();
    return *static_cast<T*>(resources_[feature].get());
  }

  // For blocking calls; null before the first request.
  std::unique_ptr<orvane::transport::Client> client;
  ExecHandler execHandler;
  ErrorHandler errorHandler{execHandler};
  SapiHandler sapiHandler;
  // Null between requests, and where the tracing features do not run.
  std::unique_ptr<Request> request;

 private:
  void init_globals();
  bool choose_tracing();

  static inline Globals* instance_ = nullptr;

  PerFeature<std::shared_ptr<void>> resources_;
  std::string host_name_;
  std::string node_name_;
  std::optional<bool> cli_mode_;
  std::optional<bool> supported_sapi_;
};

}  // namespace Tessary
