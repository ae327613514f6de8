// Writes PHP values into a record, within the size limits. It only reads them: no request memory is taken,
// no flag or count is touched, and no code runs. Request thread only.
#pragma once

#include <algorithm>

#include "codetrace/code_trace_checkpoint.h"
#include "codetrace/code_trace_symbols.h"
#include "core/php/engine_memory.h"
#include "core/php/yval.h"
#include "core/tessary_settings.h"

namespace CT {

inline constexpr std::string_view kCut = "**CUT**";

// A size limit. A script can change its setting at any time, so it is read at each use; the setting takes
// only values that fit.
struct Limit {
  int32_t operator()() const { return static_cast<int32_t>(setting); }

  const zend_long& setting;
};

inline constexpr Limit kMaxStringLength{Tessary::settings.codetracing.max_string_length};
inline constexpr Limit kMaxArrayDepth{Tessary::settings.codetracing.max_array_depth};
inline constexpr Limit kMaxArrayElements{Tessary::settings.codetracing.max_array_elements};

// Bytes that the engine hands us, cut to the setting and to what can be read.
[[gnu::always_inline]] inline void store_engine_text(MemBuf::Transaction& out, std::string_view text) {
  const int32_t limit = kMaxStringLength();
  store_str_cut(out, text, limit, Tessary::readable_size(text.substr(0, static_cast<size_t>(limit))));
}

class ValueWriter {
 public:
  explicit ValueWriter(Symbols& symbols) : symbols_(symbols) {}

  // Null is written as undefined. Each call has the whole budget of elements.
  [[gnu::always_inline]] void store(MemBuf::Transaction& out, const zval* value) {
    if (!value) return out.store(uint8_t{IS_UNDEF});
    if (Z_TYPE_P(value) != IS_ARRAY) return store_flat(out, *value);
    // No level kept: an array is only the mark, as one nested too deep.
    if (kMaxArrayDepth() == 0) return store_string(out, kCut);
    elements_left_ = kMaxArrayElements();
    out = store_array(out, {Z_ARRVAL_P(value), nullptr, 1});
  }

  // The extra arguments passed by name, as one array under their names with the budget of one value. Each is
  // shown as the value it refers to, nested as deep as any other argument; as an object of `hidden`, with
  // handle 0, when that is given.
  void store_named(MemBuf::Transaction& out, zend_array* named, const zend_class_entry* hidden) {
    elements_left_ = kMaxArrayElements();
    out = store_array(out, {named, nullptr, 0, true, hidden});
  }

  [[gnu::always_inline]] void store_object(MemBuf::Transaction& out, const zend_class_entry& of,
                                           uint32_t handle) {
    out.store(uint8_t{IS_OBJECT}, symbols_.class_entry(of), handle);
  }

 private:
  // An array that is being walked, and the one that holds it.
  struct Level {
    const zend_array* array;
    const Level* outer;
    int32_t depth;
    // For the arguments passed by name.
    bool by_name = false;
    const zend_class_entry* hidden = nullptr;
  };

  [[gnu::always_inline]] void store_flat(MemBuf::Transaction& out, const zval& value) {
    const uint8_t tag = Z_TYPE(value);
    if (tag == IS_STRING) return store_string(out, {Z_STRVAL(value), Z_STRLEN(value)});
    if (tag == IS_LONG) return out.store(tag, Z_LVAL(value));
    if (tag == IS_OBJECT) return store_object(out, *Z_OBJCE(value), Z_OBJ_HANDLE(value));
    if (tag == IS_DOUBLE) return out.store(tag, Z_DVAL(value));
    if (tag != IS_RESOURCE) return out.store(tag);
    out.store(tag, symbols_.string(zend_rsrc_list_get_rsrc_type(Z_RES(value))),
              uint64_t{reinterpret_cast<uintptr_t>(Z_RES(value))});
  }

  [[gnu::always_inline]] static void store_string(MemBuf::Transaction& out, std::string_view text) {
    out.store(uint8_t{IS_STRING});
    store_engine_text(out, text);
  }

  // By value, so that the caller's transaction can stay in registers.
  MemBuf::Transaction store_array(MemBuf::Transaction out, const Level& level);
  void store_element(MemBuf::Transaction& out, const zval& value, const Level& level);
  static bool is_walked(const zend_array* array, const Level* level);

  Symbols& symbols_;
  int64_t elements_left_ = 0;
};

}  // namespace CT
