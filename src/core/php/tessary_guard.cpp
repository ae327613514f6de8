#include "core/php/tessary_guard.h"

#include <zend_fibers.h>

#include <utility>

#include "core/lumo_log_php_sink.h"
#include "core/php/tessary_php_exception.h"
#include "core/tessary_request.h"

namespace Tessary {

namespace {

using Outcome = GuardResult::Outcome;

// The result of the innermost guarded call.
GuardResult* current_result = nullptr;

// Stands in for PHP's error callback, which would print the error, set the response status, and give up on
// every object's destructor.
void muted_error(int type, zend_string* file, const uint32_t line, zend_string* message) {
  const bool fatal = (type & E_FATAL_ERRORS) != 0;
  shielded([&] {
    YLOG(Debug, "Muted PHP error: {} at {}:{}", view(message), view(file), line);
    if (fatal) current_result->message = view(message);
  });
  if (fatal && !(type & E_DONT_BAIL)) zend_bailout();
}

// Sets a variable for a scope.
template <typename T>
class Override {
 public:
  Override(T& variable, std::type_identity_t<T> value)
      : variable_(variable), saved_(std::exchange(variable, value)) {}
  Override(const Override&) = delete;
  Override& operator=(const Override&) = delete;
  ~Override() { variable_ = saved_; }

 private:
  T& variable_;
  T saved_;
};

// Leaves a value of the engine's undefined for a scope, and drops what is put there meanwhile.
class SetAside {
 public:
  explicit SetAside(zval& variable) : variable_(variable), saved_(variable) { ZVAL_UNDEF(&variable); }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;
  ~SetAside() {
    release();
    variable_ = saved_;
  }

  bool holds() const { return !Z_ISUNDEF(variable_); }

  // Can run a destructor, and so must be guarded; taken out first, so that a bailout leaves nothing to drop
  // twice.
  void release() {
    zval left;
    ZVAL_COPY_VALUE(&left, &variable_);
    ZVAL_UNDEF(&variable_);
    zval_ptr_dtor(&left);
  }

 private:
  zval& variable_;
  zval saved_;
};

// Hands a scope an empty stack in place of one of the engine's, and drops what the scope leaves on it. What
// the scope pops is then its own, never the script's.
template <typename Element>
class EmptyStack {
 public:
  explicit EmptyStack(zend_stack& stack) : stack_(stack), saved_(stack) {
    // As the engine's own initialisation, which allocates nothing until a push. An empty stack can stay.
    if (saved_.top) {
      stack.top = 0;
      stack.max = 0;
      stack.elements = nullptr;
    }
  }
  EmptyStack(const EmptyStack&) = delete;
  EmptyStack& operator=(const EmptyStack&) = delete;

  ~EmptyStack() {
    release();
    if (saved_.top) {
      if (stack_.elements) zend_stack_destroy(&stack_);
      stack_ = saved_;
    }
  }

  bool holds() const { return stack_.top > 0; }

  // Can run a destructor, and so must be guarded.
  void release() {
    // One by one: releasing a handler can run a destructor, which can push again.
    while (stack_.top) {
      [[maybe_unused]] Element element = *static_cast<Element*>(zend_stack_top(&stack_));
      zend_stack_del_top(&stack_);
      if constexpr (std::is_same_v<Element, zval>) zval_ptr_dtor(&element);
    }
  }

 private:
  zend_stack& stack_;
  const zend_stack saved_;
};

// Keeps the script's output buffers as they are around a scope, whose output still goes into them. The
// innermost cannot be flushed, cleaned or removed meanwhile, and so neither can those below it.
class OutputBuffers {
 public:
  OutputBuffers() {
    if (innermost_) innermost_->flags &= ~kAbilities;
  }
  OutputBuffers(const OutputBuffers&) = delete;
  OutputBuffers& operator=(const OutputBuffers&) = delete;

  ~OutputBuffers() {
    if (innermost_ && level() >= level_ &&
        static_cast<php_output_handler**>(OG(handlers).elements)[level_ - 1] == innermost_) {
      innermost_->flags |= abilities_;
    }
  }

  bool started() const { return level() > level_; }

  // For the innermost buffer that the scope started, whose handler bailed out: it is to end without running.
  void disable_started() const {
    if (started()) OG(active)->flags |= PHP_OUTPUT_HANDLER_DISABLED;
  }

  // Ends, as the script's own end would, the buffers that the scope started, which passes their output on.
  // Runs their handlers, so it is guarded. Not while a handler runs: the engine would give up all output.
  void end_started() const {
    while (started() && !OG(running)) {
      OG(active)->flags |= PHP_OUTPUT_HANDLER_REMOVABLE;
      if (php_output_end() != SUCCESS) return;
    }
  }

 private:
  static constexpr int kAbilities =
      PHP_OUTPUT_HANDLER_CLEANABLE | PHP_OUTPUT_HANDLER_FLUSHABLE | PHP_OUTPUT_HANDLER_REMOVABLE;

  // What php_output_get_level() answers.
  static int level() { return OG(active) ? OG(handlers).top : 0; }

  const int level_ = level();
  php_output_handler* const innermost_ = level_ ? OG(active) : nullptr;
  const int abilities_ = innermost_ ? innermost_->flags & kAbilities : 0;
};

// Keeps the script's error handling out of reach for a scope.
class Isolation {
 public:
  Isolation() { zend_fiber_switch_block(); }
  Isolation(const Isolation&) = delete;
  Isolation& operator=(const Isolation&) = delete;

  ~Isolation() {
    zend_fiber_switch_unblock();
    // A throw redirects the calling frame to the engine's exception handler.
    if (frame_ && frame_->func && ZEND_USER_CODE(frame_->func->type)) frame_->opline = opline_;
  }

  // Whether the scope left anything behind: most leave nothing, and need no guard to find that out.
  bool has_leftovers() const {
    return fatal_backtrace_.holds() || earlier_exception_handlers_.holds() ||
           earlier_error_handlers_.holds() || exception_handler_.holds() || error_handler_.holds();
  }

  // Drops the handlers that the scope left behind, whose destructors may bail out; what is left after that is
  // only put back.
  void release_leftovers() {
    fatal_backtrace_.release();
    earlier_exception_handlers_.release();
    earlier_error_handlers_.release();
    exception_handler_.release();
    error_handler_.release();
  }

 private:
  zend_execute_data* const frame_ = EG(current_execute_data);
  const zend_op* const opline_ = frame_ ? frame_->opline : nullptr;
  Override<decltype(zend_error_cb)> error_callback_{zend_error_cb, muted_error};
  Override<zend_error_handling_t> error_handling_{EG(error_handling), EH_NORMAL};
  Override<zend_object*> exception_{EG(exception), nullptr};
  Override<zend_object*> previous_exception_{EG(prev_exception), nullptr};
  Override<const zend_op*> throwing_opline_{EG(opline_before_exception), nullptr};
  Override<const zend_class_entry*> fake_scope_{EG(fake_scope), nullptr};
  // The errors of a file being compiled are recorded for the opcode cache to replay.
  Override<bool> record_errors_{EG(record_errors), false};
  Override<int> exit_status_{EG(exit_status), EG(exit_status)};
  SetAside error_handler_{EG(user_error_handler)};
  // The engine calls it at once for an exception that has no frame to go to, as at the request's end.
  SetAside exception_handler_{EG(user_exception_handler)};
  // Neither a handler that is set and never restored nor a restore of one that was not set may reach the
  // script's stacks.
  Override<int> error_handler_mask_{EG(user_error_handler_error_reporting),
                                    EG(user_error_handler_error_reporting)};
  EmptyStack<int> earlier_masks_{EG(user_error_handlers_error_reporting)};
  EmptyStack<zval> earlier_error_handlers_{EG(user_error_handlers)};
  EmptyStack<zval> earlier_exception_handlers_{EG(user_exception_handlers)};
  // Any error drops it, and error_get_last() shows it.
  SetAside fatal_backtrace_{EG(last_fatal_error_backtrace)};
};

// What a bailout in the middle of compiling leaves behind. The next file would find itself inside the dead
// one's loops and `try` blocks.
class CompilerState {
 public:
  void restore() const {
    CG(in_compilation) = in_compilation_;
    CG(active_class_entry) = class_;
    CG(active_op_array) = code_;
    CG(context) = code_context_;
    CG(file_context) = file_context_;
    CG(current_linking_class) = linking_class_;
    CG(loop_var_stack).top = loops_;
    CG(delayed_oplines_stack).top = delayed_oplines_;
    CG(short_circuiting_opnums).top = short_circuits_;
  }

 private:
  const bool in_compilation_ = CG(in_compilation);
  zend_class_entry* const class_ = CG(active_class_entry);
  zend_op_array* const code_ = CG(active_op_array);
  const zend_oparray_context code_context_ = CG(context);
  const zend_file_context file_context_ = CG(file_context);
  zend_class_entry* const linking_class_ = CG(current_linking_class);
  const int loops_ = CG(loop_var_stack).top;
  const int delayed_oplines_ = CG(delayed_oplines_stack).top;
  const int short_circuits_ = CG(short_circuiting_opnums).top;
};

// What a bailout leaves in disorder.
class EngineState {
 public:
  void restore() const {
    EG(current_execute_data) = frame_;
    EG(current_observed_frame) = observed_frame_;
    EG(jit_trace_num) = jit_trace_;
    while (EG(vm_stack) != stack_page_) efree(std::exchange(EG(vm_stack), EG(vm_stack)->prev));
    EG(vm_stack_top) = stack_top_;
    EG(vm_stack_end) = stack_end_;
    EG(flags) = flags_;
    EG(error_reporting) = error_reporting_;
    // Left set, it would have the engine give up all output at the next write.
    OG(running) = output_handler_;
    CG(unclean_shutdown) = unclean_shutdown_;
    compiler_.restore();
    gc_protect(gc_protected_);

    if (timed_out_ || (PG(connection_status) & ~connection_status_ & PHP_CONNECTION_TIMEOUT)) {
      zend_atomic_bool_store_ex(&EG(timed_out), true);
      zend_atomic_bool_store_ex(&EG(vm_interrupt), true);
    }
  }

 private:
  zend_execute_data* const frame_ = EG(current_execute_data);
  zend_execute_data* const observed_frame_ = EG(current_observed_frame);
  const uint32_t jit_trace_ = EG(jit_trace_num);
  const zend_vm_stack stack_page_ = EG(vm_stack);
  zval* const stack_top_ = EG(vm_stack_top);
  zval* const stack_end_ = EG(vm_stack_end);
  const uint8_t flags_ = EG(flags);
  const int error_reporting_ = EG(error_reporting);
  php_output_handler* const output_handler_ = OG(running);
  const bool unclean_shutdown_ = CG(unclean_shutdown);
  const CompilerState compiler_{};
  const bool gc_protected_ = gc_protected();
  const int connection_status_ = PG(connection_status);
  const bool timed_out_ = zend_atomic_bool_load_ex(&EG(timed_out));
};

// Releasing an exception can run a destructor that throws the next one.
void take_exceptions(GuardResult& result) {
  while (zend_object* exception = std::exchange(EG(exception), nullptr)) {
    if (zend_is_unwind_exit(exception)) {
      result.outcome = Outcome::Exited;
    } else if (result && is_throwable(exception)) {
      result.outcome = Outcome::Threw;
      result.message = fmt::format("{}: {}", view(exception->ce->name), exception_message(exception));
    }
    OBJ_RELEASE(exception);
  }
}

// While it reports the memory limit, the allocator lets every allocation through, and what the abandoned
// code held is never freed. Once the heap is past the limit, the allocator's test of the room left wraps
// around and never fails again. Setting the limit anew cannot mend that: the engine refuses a limit below
// the memory in use. Releasing the heap's cached and empty pages can, when enough of them are free.
bool memory_limit_lost() {
  if (PG(memory_limit) < 0 || !EG(bailout)) return false;
  const auto limit = static_cast<size_t>(PG(memory_limit));
  if (zend_memory_usage(true) <= limit) return false;
  zend_mm_gc(zend_mm_get_heap());
  return zend_memory_usage(true) > limit;
}

}  // namespace

// Not inlined, so that none of the caller's variables is live across the jump.
[[gnu::noinline]] bool bails_out(Body body) {
  volatile bool bailed_out = true;
  zend_try {
    shielded(body);
    bailed_out = false;
  }
  zend_end_try();
  return bailed_out;
}

GuardResult guarded(Body body) {
  GuardResult result;
  {
    bool no_request = false;
    Request* request = Request::current();
    const Override<bool> unobserved(request ? request->tracing_enabled : no_request, false);
    const Override<GuardResult*> innermost(current_result, &result);
    Isolation isolation;
    const EngineState state;
    const OutputBuffers output;
    const auto run = [&] {
      result.outcome = Outcome::Threw;  // stands if a C++ exception comes out
      shielded([&] {
        body();
        result.outcome = Outcome::Returned;
      });
      take_exceptions(result);
    };
    if (bails_out(run)) {
      result.outcome = Outcome::BailedOut;
      state.restore();
    }
    while (output.started() && bails_out([&] {
             output.end_started();
             take_exceptions(result);
           })) {
      result.outcome = Outcome::BailedOut;
      state.restore();
      output.disable_started();
    }
    while (isolation.has_leftovers() && bails_out([&] {
             isolation.release_leftovers();
             take_exceptions(result);
           })) {
      result.outcome = Outcome::BailedOut;
      state.restore();
    }
  }
  // Once what the scope set aside is released. Ending the request from here would jump over the callers'
  // own clean-up, so the page goes on.
  if (result.outcome == Outcome::BailedOut && memory_limit_lost()) {
    YLOG(Error, "Memory that a failed call left behind is past the memory limit, which no longer holds ({})",
         result.message);
  }
  LumoLogPhpSink::schedule();
  return result;
}

bool inside_guarded_call() {
  return current_result != nullptr;
}

bool inside_output_handler() {
  return OG(running) != nullptr;
}

}  // namespace Tessary
