/*
 * Builds and maintains the PHP array that the callables receive. prepare() fills it at the entry
 * with placeholders for what is not yet known, update() replaces those at the end, and
 * for_plugin() stamps it for the plugin whose callable runs next. The array is shared with script
 * code, so each change is preceded by separate(), which gives up a copy that a callable has kept.
 * In between, the array and the two nested ones made here are hidden from the cycle collector, and
 * the destructor reveals them.
 */
#include "lumo/lumo_call_context.h"

#include <utility>

#include "core/php/tessary_sensitive_data.h"
#include "core/tessary_settings.h"
#include "ycommon/ylogger.h"

namespace {

using Tessary::view;

// A missing value, such as `this` in a plain function, becomes the engine's null, so that the key
// is still there.
YVal or_null(const zval* value) {
  return YVal(value ? value : &EG(uninitialized_zval));
}

YVal text(std::string_view bytes) {
  YVal value;
  ZVAL_STRINGL_FAST(value.get(), bytes.data(), bytes.size());
  return value;
}

YVal number(zend_long integer) {
  YVal value;
  ZVAL_LONG(value.get(), integer);
  return value;
}

YVal flag(bool on) {
  YVal value;
  ZVAL_BOOL(value.get(), on);
  return value;
}

// The arrays in the context that we make for it; the other values are the script's.
constexpr std::string_view kOwnArrays[] = {"functionArgs", "locals"};

// While the arrays are ours, a callable that lets go of its argument, or of an array that it read from it,
// must leave no root in the cycle collector's buffer (see LumoUnrooted).
void set_hidden(const YVal& array, bool hidden) {
  const auto mark = [hidden](zend_array* each) {
    // An immutable array, such as the engine's shared empty one, may be in read-only memory, and
    // its flags must not be written.
    if (!(GC_FLAGS(each) & IS_ARRAY_IMMUTABLE)) {
      if (hidden) {
        GC_ADD_FLAGS(each, GC_NOT_COLLECTABLE);
      } else {
        GC_DEL_FLAGS(each, GC_NOT_COLLECTABLE);
      }
    }
  };
  mark(Z_ARR_P(array.get()));
  for (const std::string_view key : kOwnArrays) {
    // The locals are null until update() collects them, hence the test of the type.
    const zval* value = zend_hash_str_find(Z_ARR_P(array.get()), key.data(), key.size());
    if (value && Z_TYPE_P(value) == IS_ARRAY) mark(Z_ARR_P(value));
  }
}

void hide(const YVal& array) {
  set_hidden(array, true);
}

void reveal(const YVal& array) {
  set_hidden(array, false);
}

// Rounds towards zero: 1999 ns gives 1.
YVal microseconds(YTime::Duration time) {
  return number(std::chrono::duration_cast<std::chrono::microseconds>(time).count());
}

// The array takes over the value's reference and releases what the key held before. A key that
// looks like an integer is stored as one, as in a PHP array. The array must not be shared at this
// point, so call separate() first.
void store(const YVal& array, std::string_view key, YVal value) {
  zval element;
  value.move_to(&element);
  zend_symtable_str_update(Z_ARRVAL_P(array.get()), key.data(), key.size(), &element);
}

}  // namespace

// A callable may still hold the array or a nested one, and the collector has to see them again
// once they are no longer ours.
LumoCallContext::~LumoCallContext() {
  if (isPrepared()) reveal(array_);
  YLOG(Trace, "Destroing call context for {}", frame_.function->get_full_name());
}

void LumoCallContext::prepare() {
  const Tessary::PhpFunction& function = *frame_.function;
  YLOG(Trace, "Preparing call context for {}", function.get_full_name());
  if (function.name().empty()) return;

  const zend_execute_data* caller = frame_.caller();
  // An internal caller has no op_array to read. Such a call, or one without a caller, gets the
  // file "" and the line -1.
  const bool has_file = caller && ZEND_USER_CODE(caller->func->type);
  YVal array;
  // Twelve keys are stored here and for_plugin() adds a thirteenth, so the table does not have to
  // grow.
  array_init_size(array.get(), 16);
  store(array, "functionName", text(function.get_full_name()));
  store(array, "functionArgs", Tessary::PhpFuncCallArgs(frame_, /*deref=*/true).get_function_call_args());
  store(array, "this", or_null(frame_.this_value()));
  store(array, "returnValue", or_null(nullptr));
  store(array, "locals", or_null(nullptr));
  store(array, "exceptionThrown", flag(false));
  store(array, "exception", or_null(nullptr));
  store(array, "timesCalled", number(static_cast<zend_long>(function.stats.calls)));
  store(array, "durationInclusive", number(0));
  store(array, "durationExclusive", number(0));
  store(array, "calledFromFile", text(has_file ? view(caller->func->op_array.filename) : ""));
  store(array, "calledFromLine", number(has_file ? zend_long{Tessary::current_line(*caller)} : -1));
  // Assigned last: if building is cut short, isPrepared() stays false and no callable sees a
  // partial array.
  array_ = std::move(array);
  hide(array_);

  // Read once for the whole call, so that update() asks for locals only if the frame was told at
  // the entry to keep its variables.
  wants_locals_ = Tessary::settings.lumo.collect_locals;
  if (wants_locals_) frame_.keep_variables();
}

void LumoCallContext::update(zend_object* exception) {
  if (!isPrepared()) return;
  YLOG(Trace, "Updating call context for {}", frame_.function->get_full_name());
  separate();
  if (exception) {
    YVal thrown;
    // Adds a reference, since the engine goes on owning the exception in flight.
    ZVAL_OBJ_COPY(thrown.get(), exception);
    store(array_, "exceptionThrown", flag(true));
    store(array_, "exception", std::move(thrown));
  }
  store(array_, "returnValue", or_null(frame_.return_value()));
  // Without a live frame there are no variables to read, and the locals stay null.
  if (wants_locals_ && frame_.is_live()) store(array_, "locals", collectLocals());
  store(array_, "durationInclusive", microseconds(frame_.duration()));
  store(array_, "durationExclusive", microseconds(frame_.own_time()));
  // Again, because the array of locals is new and not yet marked.
  hide(array_);
}

// Separates for each plugin: if the first one's callable kept the array, its "extension" must not
// turn into the second plugin. The pointer is borrowed, and good until the next change to the
// context.
zval* LumoCallContext::for_plugin(const YVal& plugin) {
  separate();
  store(array_, "extension", plugin);
  return array_.get();
}

// A callable may have kept the array, and its copy must not change. That copy is the callable's from now on.
void LumoCallContext::separate() {
  if (Z_REFCOUNT_P(array_.get()) == 1) return;
  YLOG(Debug, "Replacing existing PHP call context");
  // Revealed before the split, while array_ still points at the copy that is given up. The split
  // duplicates the outer array only, so hide() marks the new one and the nested arrays, which both
  // share.
  reveal(array_);
  SEPARATE_ARRAY(array_.get());
  hide(array_);
}

// Read in place: attaching a symbol table to the frame is something that the JIT does not expect.
YVal LumoCallContext::collectLocals() const {
  YLOG(Trace, "Collecting local variables for {}", frame_.function->get_full_name());
  zend_execute_data& call = *frame_.execute_data();
  const zend_op_array& code = call.func->op_array;
  const Tessary::PhpFuncCallArgs arguments(frame_, /*deref=*/true);
  // num_args leaves out a variadic parameter. For f($a, ...$rest) it is 1 and this is 2, which
  // covers slots 0 and 1; a local $x in slot 2 is not checked for sensitivity.
  const uint32_t parameters = code.num_args + (code.fn_flags & ZEND_ACC_VARIADIC ? 1 : 0);

  YVal locals;
  array_init_size(locals.get(), code.last_var);
  const auto add = [&](const zend_string* name, zval* value, bool sensitive) {
    // The table's other entries point at the compiled variables.
    if (!name || Z_ISUNDEF_P(value) || Z_TYPE_P(value) == IS_INDIRECT) return;
    // Stores the value and not the reference, so that later writes through the reference do not
    // show in the array.
    ZVAL_DEREF(value);
    store(locals, view(name), sensitive ? Tessary::SensitiveDataHandler::wrap(value) : YVal(value));
  };
  for (uint32_t i = 0; std::cmp_less(i, code.last_var); ++i) {
    add(code.vars[i], ZEND_CALL_VAR_NUM(&call, i), i < parameters && arguments.is_sensitive(i));
  }
  // Holds the variables that have no compiled slot, such as those made by extract() or `$$name`.
  // None of them is a parameter, so none is marked sensitive.
  if (ZEND_CALL_INFO(&call) & ZEND_CALL_HAS_SYMBOL_TABLE) {
    zend_string* name = nullptr;
    zval* value = nullptr;
    ZEND_HASH_FOREACH_STR_KEY_VAL(call.symbol_table, name, value) {
      add(name, value, false);
    }
    ZEND_HASH_FOREACH_END();
  }
  return locals;
}
