// The job-queue client's share of the module: making this object, at module start, registers the PHP classes,
// and destroying it closes their connections. That must come after the last request, and before the end of
// the globals and of the ZeroMQ context. Request thread only.
#pragma once

#include <memory>

namespace Tessary {
class Globals;
}

namespace Tessary::JQ {

class ConnectorHandler;

class Module {
 public:
  explicit Module(Globals& globals);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  // For the PHP classes, which exist only while a module does.
  static ConnectorHandler& connectors() { return *instance_->connectors_; }

 private:
  static inline Module* instance_ = nullptr;

  std::unique_ptr<ConnectorHandler> connectors_;
};

}  // namespace Tessary::JQ
