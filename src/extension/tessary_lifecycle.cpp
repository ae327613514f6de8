#include "extension/tessary_lifecycle.h"

#include "core/tessary_request.h"
#include "core/tessary_settings.h"

namespace Tessary {

bool Lifecycle::minit([[maybe_unused]] int module_number) {
  if (!globals.minit()) return false;
  if (settings.jobqueue.enable) job_queue_.emplace(globals);
  return true;
}

void Lifecycle::mshutdown() {
  globals.mshutdown();
  job_queue_.reset();
}

void Lifecycle::activate() {
  if (!globals.activate()) return;
  Request& request = *globals.request;
  if (!request.activate()) return;
}

void Lifecycle::rinit() {
  if (!globals.request) return;
  globals.request->rinit([] { return true; });
}

void Lifecycle::rshutdown() {
  if (!globals.request) return;
  globals.request->rshutdown([] {});
}

void Lifecycle::deactivate() {
  globals.deactivate();
}

}  // namespace Tessary
