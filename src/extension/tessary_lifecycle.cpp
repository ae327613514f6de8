#include "extension/tessary_lifecycle.h"

#include "core/tessary_request.h"
#include "core/tessary_settings.h"

namespace Tessary {

bool Lifecycle::minit(int module_number) {
  if (!globals.minit()) return false;
  if (settings.jobqueue.enable) job_queue_.emplace(globals);
  if (settings.lumo.enable) LumoRequest::minit(module_number);
  return true;
}

void Lifecycle::mshutdown() {
  LumoRequest::mshutdown();
  globals.mshutdown();
  job_queue_.reset();
}

void Lifecycle::activate() {
  deactivate();
  if (!globals.activate()) return;
  Request& request = *globals.request;
  if (settings.lumo.enable) lumo_ = std::make_unique<LumoRequest>(request);
  request.lumo = lumo_.get();
  if (settings.codetracing.enable) request.code_trace = &code_trace_.emplace(request);
  if (settings.monitor.enable) monitor_ = std::make_unique<Monitor::Request>(request);
  request.monitor = monitor_.get();
  if (!request.activate()) return;
  if (code_trace_ && !code_trace_->activate()) return;
  if (monitor_) monitor_->activate();
}

void Lifecycle::rinit() {
  if (!globals.request) return;
  globals.request->rinit([this] {
    if (lumo_) lumo_->rinit();
    if (code_trace_ && !code_trace_->rinit(monitor_ && monitor_->code_trace_actions)) return false;
    if (monitor_) monitor_->rinit();
    return true;
  });
  if (monitor_) monitor_->start_reporting();
}

void Lifecycle::rshutdown() {
  if (!globals.request) return;
  globals.request->rshutdown([this] {
    if (monitor_) monitor_->rshutdown();
    if (code_trace_) code_trace_->rshutdown();
    if (lumo_) lumo_->rshutdown();
  });
}

void Lifecycle::deactivate() {
  monitor_ = nullptr;
  lumo_ = nullptr;
  globals.deactivate();
  code_trace_.reset();
}

}  // namespace Tessary
