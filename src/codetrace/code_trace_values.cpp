#include "codetrace/code_trace_values.h"

namespace CT {

bool ValueWriter::is_walked(const zend_array* array, const Level* level) {
  while (level && level->array != array) level = level->outer;
  return level != nullptr;
}

// References are not followed, except to show where an array comes back to itself.
[[gnu::always_inline]] inline void ValueWriter::store_element(MemBuf::Transaction& out, const zval& value,
                                                              const Level& level) {
  const zval& target = Z_ISREF(value) ? *Z_REFVAL(value) : value;
  if (Z_TYPE(target) != IS_ARRAY || (Z_ISREF(value) && !is_walked(Z_ARRVAL(target), &level))) {
    store_flat(out, value);
  } else if (level.depth >= kMaxArrayDepth()) {
    store_string(out, kCut);
  } else {
    out = store_array(out, {Z_ARRVAL(target), &level, level.depth + 1});
  }
}

MemBuf::Transaction ValueWriter::store_array(MemBuf::Transaction out, const Level& level) {
  const zend_array* array = level.array;
  const auto size = static_cast<int32_t>(zend_hash_num_elements(array));
  const bool walk = Tessary::settings.codetracing.trace_arrays && !is_walked(array, level.outer);
  out.store(uint8_t{IS_ARRAY}, walk ? size : -size);
  if (!walk || !out.ok()) return out;

  char* const count_field = out.cursor() - sizeof size;
  int32_t pairs = 0;
  zend_ulong index = 0;
  const zend_string* name = nullptr;
  const zval* value = nullptr;
  ZEND_HASH_FOREACH_KEY_VAL(array, index, name, value) {
    const int64_t unwritten = size - pairs++;
    // The last place in the budget goes to the mark, unless this is the last element.
    if (--elements_left_ < 0 || (elements_left_ == 0 && unwritten > 1)) {
      store_string(out, kCut);
      out.store(uint8_t{IS_LONG}, unwritten);
      std::memcpy(count_field, &pairs, sizeof pairs);
      break;
    }
    if (name) {
      store_string(out, Tessary::view(name));
    } else {
      out.store(uint8_t{IS_LONG}, index);
    }
    if (level.hidden) [[unlikely]] {
      store_object(out, *level.hidden, 0);
    } else {
      store_element(out, level.by_name && Z_ISREF_P(value) ? *Z_REFVAL_P(value) : *value, level);
    }
    // Arrays that share their parts can have more elements than could ever be visited.
    if (!out.ok()) break;
  }
  ZEND_HASH_FOREACH_END();
  return out;
}

}  // namespace CT
