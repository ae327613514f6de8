/*
 * Connects function names to plugins and runs the callables at both ends of a traced call. Hooks
 * are filed by name and attached to a function by bind(), at its first call or, if it is already
 * known, when the name is first hooked. At the entry begin_call() fixes the list of followers in a
 * Call that hangs on the frame; end_call() completes the context, runs the other callables,
 * reports each storage and deletes the Call. What a callable throws is held in escape_ and
 * delivered after that work is done.
 */
#include "lumo/lumo_dispatcher.h"

#include <algorithm>
#include <utility>

#include "core/php/tessary_guard.h"
#include "lumo/lumo_call_context.h"
#include "lumo/lumo_plugin.h"
#include "lumo/lumo_request.h"

namespace {

// Keys two different things: the Hooks on a function and the Call on a frame.
constexpr Tessary::Feature kLumo = Tessary::Feature::Lumo;

using Tessary::guarded;
using Tessary::GuardResult;

}  // namespace

// One traced call in progress, owned by its frame.
struct LumoDispatcher::Call {
  struct Follower {
    // Owning, while Hooks has weak pointers: a trace that is dropped during the call must last
    // until its end.
    std::shared_ptr<LumoTracedFunction> trace;
    // The same storage goes to the enter and the leave callable, so one can pass data to the
    // other.
    LumoStorage storage;
  };

  explicit Call(Tessary::PhpFrame& frame) : function(*frame.function), context(frame) {}

  const Tessary::PhpFunction& function;
  LumoCallContext context;
  // Fixed at the entry, whatever the callables trace and untrace meanwhile.
  std::vector<Follower> followers;
};

void LumoDispatcher::addTrace(const std::shared_ptr<LumoTracedFunction>& trace) {
  if (trace->enter) log_added("enter", trace->name);
  if (trace->leave) log_added("leave", trace->name);
  auto& traces = hooks_for(trace->name).traces;
  // Traces that have gone are cleared out here, so that repeated tracing of one name does not pile
  // them up.
  std::erase_if(traces, [](const auto& old) { return old.expired(); });
  traces.push_back(trace);
}

void LumoDispatcher::addEnableTrigger(std::string_view name, LumoPlugin& plugin) {
  log_added("enter", name);
  hooks_for(name).triggers.push_back(&plugin);
}

void LumoDispatcher::log_added(std::string_view side, std::string_view name) const {
  YLOG(Debug, "Adding {} callback for {}", side, name);
  // Changes the log only. The hook is filed at once even inside a callable, and the call in
  // progress does not notice, since it works from its own followers.
  if (in_callbacks_) YLOG(Verbose, "Adding pending {} callback for {}", side, name);
}

LumoDispatcher::Hooks& LumoDispatcher::hooks_for(std::string_view name) {
  const auto [entry, is_new] = hooks_.try_emplace(std::string(name));
  // Only a new name needs the search: for a known one, the functions already point at this entry.
  // It is inserted before the loop because bind() looks it up.
  if (is_new) {
    for (Tessary::PhpFunction* function : request_.functions().user_functions()) {
      if (function->get_ident() == name) bind(*function);
    }
  }
  return entry->second;
}

void LumoDispatcher::bind(Tessary::PhpFunction& function) {
  const auto entry = hooks_.find(function.get_ident());
  if (entry == hooks_.end()) return;
  // The function keeps this address, so an entry must stay in place for as long as functions can
  // be called.
  function.set_resource(kLumo, &entry->second);
  request_.request.globals.execHandler.follow(kLumo, function);
}

// The hooks are there without a test because bind() sets them before it asks the observer to
// follow the function.
void LumoDispatcher::enterUserFunction(Tessary::PhpFrame& frame) {
  YLOG(Trace, "Enter user function {}", frame.function->get_full_name());
  begin_call(frame, *frame.function->resource<Hooks>(kLumo));
  escape_.deliver_at_enter(frame);
}

void LumoDispatcher::leaveUserFunction(Tessary::PhpFrame& frame) {
  YLOG(Trace, "Leave user function {}", frame.function->get_full_name());
  // There is no Call if no trace was live at the entry. It is disposed of before the delivery
  // below, which may bail out and not return.
  if (frame.resource<Call>(kLumo)) end_call(frame);
  escape_.deliver_at_leave(frame);
}

void LumoDispatcher::begin_call(Tessary::PhpFrame& frame, Hooks& hooks) {
  std::vector<std::shared_ptr<LumoTracedFunction>> traces;
  for (const auto& candidate : hooks.traces) {
    auto trace = candidate.lock();
    if (trace && trace->plugin.follows(*trace)) traces.push_back(std::move(trace));
  }
  // Too late for this call.
  for (LumoPlugin* plugin : std::exchange(hooks.triggers, {})) plugin->trigger();
  // The triggers were taken out of the list before they ran, so each fires once, and one that is
  // added meanwhile waits for the next call.
  if (traces.empty()) return;

  // Keeps the time spent on the plugins out of the functions' timers.
  const Tessary::PhpFunctionTimersSuspender untimed(request_.request.globals.execHandler);
  Call& call = *new Call(frame);
  frame.set_resource(kLumo, &call);
  // A failure in here is not passed on: the followers stay, and run_callables() skips them if the
  // context was not prepared.
  guarded([&] {
    for (auto& trace : traces) {
      YLOG(Verbose, "Entering traced function {}", trace->name);
      call.followers.push_back({.trace = std::move(trace), .storage = {}});
    }
    call.context.prepare();
  });
  run_callables(call, &LumoTracedFunction::enter, "enter");
}

void LumoDispatcher::end_call(Tessary::PhpFrame& frame) {
  const Tessary::PhpFunctionTimersSuspender untimed(request_.request.globals.execHandler);
  Call* call = frame.resource<Call>(kLumo);
  // While `exit` unwinds the stack, EG(exception) holds an engine object that is no Throwable; the
  // context then reports no exception.
  zend_object* exception = Tessary::is_throwable(EG(exception)) ? EG(exception) : nullptr;
  // Half a context would tell the plugin of a return that did not happen.
  if (guarded([&] { call->context.update(exception); })) {
    run_callables(*call, &LumoTracedFunction::leave, "leave");
  }
  guarded([&] {
    // Callables run in the order of tracing, but storages are reported by rank: of plugins with
    // ranks 2 and 1, the second reports first. Equal ranks have no fixed order.
    std::ranges::sort(call->followers, {}, [](const auto& follower) { return follower.trace->plugin.rank; });
    for (const auto& [trace, storage] : call->followers) {
      YLOG(Verbose, "Leaving traced function {}", trace->name);
      if (trace->plugin.enabled) storage.report(request_, trace->plugin.name);
    }
    // Under the guard, because releasing the context's values uses request memory and can run a
    // script's destructors.
    delete call;
  });
}

void LumoDispatcher::run_callables(Call& call, Callable which, std::string_view side) {
  const std::string_view ident = call.function.get_ident();
  // A callable that starts a buffer there would end the page's output and free the running handler.
  if (Tessary::inside_output_handler()) {
    YLOG(Debug, "Not calling {} call-backs for {} inside an output handler", side, ident);
    return;
  }
  // Taken before the first callable runs. If the call is already ending with an exception, one
  // from a callable does not replace it; `exit` is taken in either case.
  const bool may_throw = !EG(exception);
  YLOG(Trace, "Calling {} call-backs for {}", side, ident);
  for (const Call::Follower& follower : call.followers) {
    const LumoTracedFunction& trace = *follower.trace;
    // Checked at each turn, since the callable before may have disabled this plugin or called
    // `exit`, after which no other runs.
    if (!(trace.*which) || !trace.plugin.enabled || escape_.is_exit()) continue;
    if (!call.context.isPrepared()) {
      YLOG(Warning, "PHP function {} executed without context", call.function.get_full_name());
      continue;
    }
    YLOG(Trace, "Executing PHP call-back for {}", ident);
    in_callbacks_ = true;
    // take_pending() follows the callable directly, so that its exception is out of the engine's
    // way before the next one starts.
    const GuardResult result = guarded([&] {
      (trace.*which)(call.context.for_plugin(trace.plugin.object), follower.storage.get());
      escape_.take_pending(may_throw);
    });
    in_callbacks_ = false;
    if (!result) YLOG(Warning, "PHP call-back for {} failed: {}", ident, result.message);
  }
  YLOG(Trace, "Done calling {} call-backs for {}", side, ident);
}
