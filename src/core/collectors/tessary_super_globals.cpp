#include "core/collectors/tessary_super_globals.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "ext/filter/php_filter.h"

#include "core/collectors/tessary_response_headers.h"
#include "core/php/tessary_guard.h"
#include "ycommon/yutils.h"

namespace Tessary {

namespace {

// $_REQUEST is kept only in the global symbol table.
constexpr int kNoSlot = -1;

struct SuperGlobal {
  std::string_view name;
  uint8_t bit;
  int slot;
};

// In the order in which they are sent.
constexpr std::array<SuperGlobal, 7> kSuperGlobals = {{
    {"_COOKIE", SuperGlobals::kCookie, TRACK_VARS_COOKIE},
    {"_ENV", SuperGlobals::kEnv, TRACK_VARS_ENV},
    {"_FILES", SuperGlobals::kFiles, TRACK_VARS_FILES},
    {"_GET", SuperGlobals::kGet, TRACK_VARS_GET},
    {"_POST", SuperGlobals::kPost, TRACK_VARS_POST},
    {"_REQUEST", SuperGlobals::kRequest, kNoSlot},
    {"_SERVER", SuperGlobals::kServer, TRACK_VARS_SERVER},
}};

// Those that we had the engine build while the script had not named them, until the request's end.
std::array<zend_array*, kSuperGlobals.size()> private_copies{};

zend_array*& private_copy(const SuperGlobal& global) {
  return private_copies[&global - kSuperGlobals.data()];
}

zval* find_symbol(const SuperGlobal& global) {
  return zend_hash_str_find(&EG(symbol_table), global.name.data(), global.name.size());
}

// Armed: the engine builds it when code that names it is compiled, and not before.
zend_auto_global* armed_auto_global(const SuperGlobal& global) {
  auto* auto_global = static_cast<zend_auto_global*>(
      zend_hash_str_find_ptr(CG(auto_globals), global.name.data(), global.name.size()));
  return auto_global && auto_global->armed ? auto_global : nullptr;
}

// Until $_REQUEST is built, a variable of that name is the script's own.
zend_array* existing_array(const SuperGlobal& global) {
  zval* value = global.slot != kNoSlot ? &PG(http_globals)[global.slot]
                : armed_auto_global(global)
                    ? nullptr
                    : zend_hash_str_find_ind(&EG(symbol_table), global.name.data(), global.name.size());
  if (value) ZVAL_DEREF(value);
  return value && Z_TYPE_P(value) == IS_ARRAY ? Z_ARRVAL_P(value) : nullptr;
}

// The filter extension's module globals, found through its setting, which is registered with their address.
zend_filter_globals* filter_globals() {
  const auto* module =
      static_cast<zend_module_entry*>(zend_hash_str_find_ptr(&module_registry, ZEND_STRL("filter")));
  const auto* setting =
      static_cast<zend_ini_entry*>(zend_hash_str_find_ptr(EG(ini_directives), ZEND_STRL("filter.default")));
  const auto offset = reinterpret_cast<void*>(offsetof(zend_filter_globals, default_filter));
  if (!module || !setting || setting->module_number != module->module_number || setting->mh_arg1 != offset) {
    return nullptr;
  }
  return static_cast<zend_filter_globals*>(setting->mh_arg2);
}

// Building $_SERVER or $_ENV also fills the filter extension's own copies of the raw variables, from which
// filter_input() and filter_has_var() answer, and the engine's later build for the script may fill only some
// of them. So a build for us fills fresh copies, which are dropped after it, and leaves those of the script.
class FilterCopies {
 public:
  FilterCopies() : globals_(filter_globals()) {
    if (!globals_) return;
    for (size_t i = 0; i < kCopies.size(); ++i) {
      ZVAL_COPY_VALUE(&saved_[i], &(globals_->*kCopies[i]));
      ZVAL_UNDEF(&(globals_->*kCopies[i]));
    }
  }
  FilterCopies(const FilterCopies&) = delete;
  FilterCopies& operator=(const FilterCopies&) = delete;
  ~FilterCopies() {
    if (!globals_) return;
    for (size_t i = 0; i < kCopies.size(); ++i) {
      zval_ptr_dtor(&(globals_->*kCopies[i]));
      ZVAL_COPY_VALUE(&(globals_->*kCopies[i]), &saved_[i]);
    }
  }

 private:
  static constexpr std::array<zval zend_filter_globals::*, 5> kCopies = {
      &zend_filter_globals::post_array, &zend_filter_globals::get_array, &zend_filter_globals::cookie_array,
      &zend_filter_globals::env_array, &zend_filter_globals::server_array};

  zend_filter_globals* const globals_;
  std::array<zval, kCopies.size()> saved_{};
};

// Building an armed super global puts the array in its slot and in the symbol table, where the script may
// have had a variable of that name, and disarms it. This puts all of it back as it was.
class Undo {
 public:
  // The script's variable is taken out rather than held: the engine replaces it, and a reference of ours
  // that it dropped would leave the variable in the cycle collector's buffer.
  explicit Undo(const SuperGlobal& global) : global_(global), auto_global_(armed_auto_global(global)) {
    if (zval* symbol = auto_global_ ? find_symbol(global) : nullptr) {
      ZVAL_COPY_VALUE(&symbol_, symbol);
      ZVAL_NULL(symbol);
    }
  }
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;

  // Keeps the array if the engine finished building it: a bailout may have cut it short.
  void run() {
    if (!auto_global_) return;
    const bool built = !std::exchange(auto_global_->armed, true);
    zval* symbol = find_symbol(global_);
    zval* array = global_.slot == kNoSlot ? symbol : &PG(http_globals)[global_.slot];
    if (built && array && Z_TYPE_P(array) == IS_ARRAY && Z_REFCOUNTED_P(array)) keep(Z_ARR_P(array));
    if (global_.slot != kNoSlot) {
      zval_ptr_dtor(array);
      ZVAL_UNDEF(array);
    }
    if (Z_ISUNDEF(symbol_)) {
      zend_hash_str_del(&EG(symbol_table), global_.name.data(), global_.name.size());
    } else {
      zend_hash_str_update(&EG(symbol_table), global_.name.data(), global_.name.size(), &symbol_);
      ZVAL_UNDEF(&symbol_);
    }
  }

 private:
  // Ours alone once the engine's references are gone, so it can be no garbage of the script's. Each of
  // those references that we drop would otherwise leave the array in the cycle collector's buffer, and a
  // root of ours there changes the order in which the script's own garbage is destroyed.
  void keep(zend_array* array) {
    GC_ADDREF(array);
    GC_ADD_FLAGS(array, GC_NOT_COLLECTABLE);
    // Building one may have built another again, of which we hold a copy already.
    if (zend_array* before = std::exchange(private_copy(global_), array)) zend_array_release(before);
  }

  const SuperGlobal& global_;
  zend_auto_global* const auto_global_;
  zval symbol_{};
};

// A super global that the script has not named is built for us alone, and when the script's code names it,
// the engine builds it again, as it would without us. Building one may build others: CGI builds $_ENV along
// with $_SERVER.
zend_array* fetch_superglobal(const SuperGlobal& global) {
  if (zend_array* array = existing_array(global)) return array;
  if (private_copy(global) || !armed_auto_global(global)) return private_copy(global);

  {
    const FilterCopies filter_copies;
    std::optional<Undo> undo[kSuperGlobals.size()];
    for (size_t i = 0; i < kSuperGlobals.size(); ++i) undo[i].emplace(kSuperGlobals[i]);
    guarded([&] { zend_is_auto_global_str(global.name.data(), global.name.size()); });
    for (std::optional<Undo>& each : undo) each->run();
  }
  return private_copy(global);
}

}  // namespace

YentArray SuperGlobals::find(std::string_view name) {
  for (const SuperGlobal& global : kSuperGlobals) {
    if (global.name == name) return YentArray(fetch_superglobal(global));
  }
  return YentArray();
}

void SuperGlobals::release_private_copies() {
  for (zend_array*& copy : private_copies) {
    if (copy) zend_array_release(std::exchange(copy, nullptr));
  }
}

uint8_t SuperGlobals::parse_selection(std::string_view letters) {
  uint8_t bits = 0;
  for (const char letter : letters) {
    for (const SuperGlobal& global : kSuperGlobals) {
      if (global.name[1] == YUtils::to_upper(letter)) bits |= global.bit;
    }
  }
  return bits;
}

void SuperGlobals::follow_cookies(ResponseHeaders& headers) {
  if (std::exchange(following_, true)) return;
  headers.add_changed_cb("set-cookie", [this](std::string_view header) { update_cookie(header); });
}

void SuperGlobals::update_cookie(std::string_view header) {
  const size_t equals = header.find('=');
  if (equals == std::string_view::npos) return;
  const std::string name(header.substr(0, equals));
  header.remove_prefix(equals + 1);
  const std::string_view value = header.substr(0, header.find(';'));

  const auto sent = request_cookies_.find(name);
  if (sent == request_cookies_.end() || sent->second != value) cookie_changes_[name] = value;
}

void SuperGlobals::to_protobuf(pb::YentArray& message) {
  for (const SuperGlobal& global : kSuperGlobals) {
    if (!(selection & global.bit)) continue;
    zend_array* array = fetch_superglobal(global);
    to_proto_yent_array(*add_element(message, global.name).mutable_array_value(), array);
    if (global.bit != kCookie) continue;
    YentArray(array).for_each_string(
        [this](auto name, auto value) { request_cookies_.emplace(name, value); });
  }
}

void SuperGlobals::changes_to_protobuf(pb::YentArray& message) const {
  if (cookie_changes_.empty()) return;
  pb::YentArray& cookies = *add_element(message, "_COOKIE").mutable_array_value();
  for (const auto& [name, value] : cookie_changes_) add_element(cookies, name).set_string_value(value);
}

}  // namespace Tessary
