// The two borders with the engine: no C++ exception leaves our code, and nothing that happens in engine
// code that we set off reaches the script. Request thread only.
#pragma once

#include <exception>
#include <string>

#include "core/php/engine.h"
#include "ycommon/ylogger.h"

namespace Tessary {

// Wraps the body of every function that the engine calls.
template <typename Callable>
[[gnu::always_inline]] inline void shielded(Callable&& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    YLOG(Warning, "Unexpected exception: {}", error.what());
  }
}

// A callable that is only borrowed, for the length of a call.
class Body {
 public:
  template <typename Callable>
  Body(const Callable& callable)
      : callable_(&callable),
        run_([](const void* borrowed) { (*static_cast<const Callable*>(borrowed))(); }) {}

  void operator()() const { run_(callable_); }

 private:
  const void* callable_;
  void (*run_)(const void*);
};

// For code that acts on the script's behalf: the caller lets go of what it holds, then bails out in turn.
[[nodiscard]] bool bails_out(Body body);

struct GuardResult {
  enum class Outcome {
    Returned,
    Threw,
    // A fatal error or the memory limit. What the abandoned calls held stays allocated for the request.
    BailedOut,
    // `exit` was called. The script goes on unless the caller throws the engine's marker again.
    Exited,
  };

  explicit operator bool() const { return outcome == Outcome::Returned; }

  Outcome outcome = Outcome::Returned;
  // The exception's class and message, or the fatal error's text.
  std::string message;
};

// Runs engine code that may allocate request memory, raise errors, throw or run PHP code.
//
// The hooks ignore it, a pending exception is put aside, fibers cannot switch, and its errors and
// exceptions reach neither the script's handlers nor its output. A bailout ends here, except that a timeout
// strikes again as soon as the script goes on. One that leaves more memory in use than the limit allows has
// the heap give back its free pages, so that the limit holds again where enough of them are free.
//
// A bailout skips the destructors inside `body`: declare what must be released outside it.
GuardResult guarded(Body body);

bool inside_guarded_call();

// While one runs, the engine refuses to start a buffer by giving up all output, its handlers included.
bool inside_output_handler();

}  // namespace Tessary
