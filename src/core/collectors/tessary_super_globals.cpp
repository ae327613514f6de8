#include "core/collectors/tessary_super_globals.h"

#include <array>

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

zend_array* existing_array(const SuperGlobal& global) {
  zval* value = global.slot == kNoSlot
                    ? zend_hash_str_find_ind(&EG(symbol_table), global.name.data(), global.name.size())
                    : &PG(http_globals)[global.slot];
  if (value) ZVAL_DEREF(value);
  return value && Z_TYPE_P(value) == IS_ARRAY ? Z_ARRVAL_P(value) : nullptr;
}

// The engine builds some of them only when they are first asked for.
zend_array* fetch_superglobal(const SuperGlobal& global) {
  if (zend_array* array = existing_array(global)) return array;
  guarded([&] { zend_is_auto_global_str(global.name.data(), global.name.size()); });
  return existing_array(global);
}

}  // namespace

YentArray SuperGlobals::find(std::string_view name) {
  for (const SuperGlobal& global : kSuperGlobals) {
    if (global.name == name) return YentArray(fetch_superglobal(global));
  }
  return YentArray();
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
