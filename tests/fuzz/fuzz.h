// What a fuzz target defines. It is linked with libFuzzer by `make fuzz`, and otherwise with a program that
// replays its cases.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

void fuzz(std::string_view input);

// For what must hold of any input, beyond not crashing.
#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (false)
