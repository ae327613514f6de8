// The functions that an inspected request has called, and their report. The core keeps the counts and times,
// so a call costs nothing here. Request thread only.
#pragma once

#include <span>
#include <vector>

#include "core/php/tessary_php_function.h"

namespace orvane::rpc::lumo::v1 {
class Functions;
}

class LumoFunctions {
 public:
  // Once for each function.
  void add(Tessary::PhpFunction& function) {
    (function.is_internal() ? internal_ : user_).push_back(&function);
  }

  bool empty() const { return user_.empty() && internal_.empty(); }
  std::span<Tessary::PhpFunction* const> user_functions() const { return user_; }

  // Once every call has ended.
  void to_protobuf(orvane::rpc::lumo::v1::Functions& message) const;

 private:
  std::vector<Tessary::PhpFunction*> user_;
  std::vector<Tessary::PhpFunction*> internal_;
};
