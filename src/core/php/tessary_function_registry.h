// The process's function records, found by what the engine's functions are called and where they stand.
// Request thread only.
//
// Addresses would not do as keys: the engine frees closures and included code in mid-request, and all user
// code between requests.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/php/engine.h"
#include "core/php/tessary_php_function.h"
#include "ycommon/ystring_map.h"

namespace Tessary {

class FunctionRegistry {
 public:
  // Makes the record when there is none.
  PhpFunction& find(const zend_function& function);

  // Starts afresh once too many records have piled up, as generated code or many deployments bring about.
  // Only between requests.
  void trim();

  std::deque<PhpFunction>& records() { return records_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    PhpFunction* record = nullptr;
  };

  static constexpr size_t kInitialSlots = 64;
  static constexpr size_t kMaxRecords = 50000;

  Slot& slot_for(uint64_t hash, const PhpFunction::Key& key);
  void grow();

  // Open addressing over a power of two, at most half full.
  std::vector<Slot> slots_ = std::vector<Slot>(kInitialSlots);
  std::deque<PhpFunction> records_;
  YUtils::StringSet filenames_;
};

}  // namespace Tessary
