// Preloaded in sanitized runs. Under Apache, PHP loads extensions with RTLD_DEEPBIND, which the sanitizers
// refuse.

#include <dlfcn.h>

extern "C" [[gnu::visibility("default")]] void* dlopen(const char* path, int flags) noexcept {
  const auto next = reinterpret_cast<decltype(&dlopen)>(dlsym(RTLD_NEXT, "dlopen"));
  return next(path, flags & ~RTLD_DEEPBIND);
}
