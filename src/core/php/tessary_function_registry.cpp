#include "core/php/tessary_function_registry.h"

#include <bit>

#include "core/php/yval.h"

namespace Tessary {

namespace {

// The engine keeps the hash of each name, so no text is read here.
uint64_t mix(uint64_t hash, zend_string* text) {
  constexpr uint64_t kGoldenRatio = 0x9e3779b97f4a7c15;
  return text ? std::rotl((hash ^ zend_string_hash_val(text)) * kGoldenRatio, 32) : hash;
}

}  // namespace

PhpFunction& FunctionRegistry::find(const zend_function& function) {
  zend_string* scope = function.common.scope ? function.common.scope->name : nullptr;
  zend_string* filename = nullptr;
  PhpFunction::Key key{.scope = view(scope), .name = view(function.common.function_name), .filename = {}};
  if (ZEND_USER_CODE(function.type)) {
    filename = function.op_array.filename;
    key.filename = view(filename);
    key.line_start = function.op_array.line_start;
    key.line_end = function.op_array.line_end;
  } else {
    key.internal = true;
  }

  const uint64_t hash = mix(mix(mix(key.line_start, filename), scope), function.common.function_name);
  Slot& slot = slot_for(hash, key);
  if (slot.record) return *slot.record;

  // A first-class callable is flagged as a closure, but it is the function it was made from.
  const bool closure =
      (function.common.fn_flags & (ZEND_ACC_CLOSURE | ZEND_ACC_FAKE_CLOSURE)) == ZEND_ACC_CLOSURE;
  key.filename = *filenames_.emplace(key.filename).first;
  PhpFunction& record = records_.emplace_back(key, closure && !key.internal);
  slot = {hash, &record};
  if (records_.size() * 2 > slots_.size()) grow();
  return record;
}

void FunctionRegistry::trim() {
  if (records_.size() > kMaxRecords) *this = FunctionRegistry();
}

FunctionRegistry::Slot& FunctionRegistry::slot_for(uint64_t hash, const PhpFunction::Key& key) {
  for (uint64_t index = hash;; ++index) {
    Slot& slot = slots_[index & (slots_.size() - 1)];
    if (!slot.record || (slot.hash == hash && slot.record->key() == key)) return slot;
  }
}

void FunctionRegistry::grow() {
  const std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.size() * 2));
  for (const Slot& slot : old) {
    if (slot.record) slot_for(slot.hash, slot.record->key()) = slot;
  }
}

}  // namespace Tessary
