// Guards that undo something at the end of a scope. A longjmp skips them: no engine call under one.
#pragma once

#include <csignal>
#include <utility>

template <typename Action>
class [[nodiscard]] YScopeExit {
 public:
  explicit YScopeExit(Action action) : action_(std::move(action)) {}
  YScopeExit(const YScopeExit&) = delete;
  YScopeExit& operator=(const YScopeExit&) = delete;
  ~YScopeExit() { action_(); }

 private:
  Action action_;
};

// Threads started under this guard inherit a full mask, so the host's signals never land on them.
inline auto block_all_signals() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  return YScopeExit([previous] { pthread_sigmask(SIG_SETMASK, &previous, nullptr); });
}
