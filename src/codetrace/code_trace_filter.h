// Which internal functions are recorded: those that the daemon's list of patterns names. One per process.
// Request thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/hooks/tessary_exec_handler.h"

namespace re2 {
class RE2;
}

namespace CT {

class Filter {
 public:
  // Loads the patterns.
  Filter();
  ~Filter();

  // Loads them again if the configuration has changed. False when the new list cannot be read.
  bool activate(Tessary::ExecHandler& calls);

  // The answer is remembered in the record until the patterns change.
  bool function_match(Tessary::PhpFunction& function) const;

 private:
  bool load_filters();

  uint32_t conf_id_ = 0;
  std::vector<std::unique_ptr<re2::RE2>> patterns_;
};

}  // namespace CT
