#include "core/lumo_log_php_sink.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/php/engine.h"
#include "core/php/tessary_guard.h"
#include "core/tessary_version.h"

namespace {

struct Message {
  int type = 0;
  const char* file = nullptr;
  int line = 0;
  std::string text;
};

// Enough for what one call into us can log between two interrupt checks.
constexpr size_t kMaxWaiting = 256;

// Unlike the kernel's thread id, this one stays the same in a forked worker.
std::thread::id owner_thread;
bool busy = false;
std::vector<Message> waiting;
// Not a local of flush(), whose destructor a bailout would skip.
Message raised;
void (*previous_interrupt)(zend_execute_data*) = nullptr;

void on_interrupt(zend_execute_data* call) {
  // A guarded call would mute the error; it schedules another interrupt when it ends.
  if (!Tessary::inside_guarded_call()) LumoLogPhpSink::flush();
  if (previous_interrupt) previous_interrupt(call);
}

}  // namespace

void LumoLogPhpSink::attach() {
  owner_thread = std::this_thread::get_id();
  previous_interrupt = std::exchange(zend_interrupt_function, on_interrupt);
  YLogger::instance().addSink(std::make_unique<LumoLogPhpSink>(), YLogger::Level::Warning);
}

void LumoLogPhpSink::detach() {
  if (std::exchange(owner_thread, {}) == std::thread::id()) return;
  zend_interrupt_function = previous_interrupt;
  waiting.clear();
}

void LumoLogPhpSink::print(YLogger::Level level, const char* file, int line, std::string_view message) const {
  if (std::this_thread::get_id() != owner_thread || busy || level == YLogger::Level::Always) return;
  if (waiting.size() == kMaxWaiting) return;
  waiting.push_back({level == YLogger::Level::Error ? E_ERROR : E_WARNING, file, line, std::string(message)});
  schedule();
}

void LumoLogPhpSink::schedule() {
  if (!waiting.empty()) zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
}

void LumoLogPhpSink::flush() {
  if (busy || waiting.empty()) return;
  busy = true;
  const bool bailed_out = Tessary::bails_out([] {
    while (!waiting.empty()) {
      raised = std::move(waiting.front());
      waiting.erase(waiting.begin());
      zend_string* file = zend_string_init_interned(raised.file, strlen(raised.file), !EG(active));
      zend_error_at(raised.type, file, raised.line, "%s: %.*s", Tessary::kName,
                    static_cast<int>(raised.text.size()), raised.text.data());
      zend_string_release(file);
    }
  });
  busy = false;
  if (!bailed_out) return;
  // The request is over. Each further error would end one more, which had nothing to do with it.
  waiting.clear();
  zend_bailout();
}
