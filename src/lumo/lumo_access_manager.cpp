/*
 * Finds the request's token, checks it against the daemon's public key and remembers whether it
 * came in the URL. rinit() has to run before set_cookie(), which reads the token and the flag that
 * it leaves. The key is held in statics that outlast the request, and is worked out again when the
 * configuration's id changes.
 */
#include "lumo/lumo_access_manager.h"

#include <utility>

#include "core/collectors/tessary_response_headers.h"
#include "core/collectors/tessary_super_globals.h"
#include "core/tessary_settings.h"
#include "link/tessary_config.h"
#include "ycommon/ylogger.h"

namespace {

constexpr std::string_view kTokenName = "lumotok";

// For the log line about a key that is not text. key_of() has dealt with Empty and Text before it
// asks.
std::string_view kind_of(YVariant::Type type) {
  switch (type) {
    case YVariant::Type::Bool:
      return "a boolean";
    case YVariant::Type::Json:
      return "JSON";
    default:
      return "a number";
  }
}

// The key of a configuration, or empty. Every token is refused while a pushed key is, which the log
// explains.
std::string key_of(const Tessary::Config& config, uint32_t config_id) {
  const YVariant key = config.get_value(YAccessToken::kConfigNamespace, YAccessToken::kConfigKey);
  // Having no key is an ordinary state and is not logged, unlike a key of the wrong type or form.
  if (key.type() == YVariant::Type::Empty) return {};
  std::string text = key.type() == YVariant::Type::Text ? key.get<std::string>() : std::string();
  const std::string fault = key.type() == YVariant::Type::Text
                                ? YAccessToken::key_fault(text)
                                : fmt::format("it is {}, and a key is text", kind_of(key.type()));
  if (fault.empty()) return text;
  YLOG(Warning, "Refused {}.{} of CONF ID {}: {}; no inspector token is valid until a key comes",
       YAccessToken::kConfigNamespace, YAccessToken::kConfigKey, config_id, fault);
  return {};
}

// Empty until the daemon has pushed one. Checked once for each configuration.
const std::string& public_key() {
  static uint32_t checked_in = 0;
  static std::string key;
  Tessary::Config* config = Tessary::Config::instance();
  const uint32_t config_id = config ? config->id() : 0;
  // The new id is noted before the key is examined, so a refused key is logged once and not at
  // each request. When the id goes from 0 to 7, key_of() runs; while it stays 7, the held text
  // serves; at 0 the key is emptied.
  if (std::exchange(checked_in, config_id) != config_id) key = config_id ? key_of(*config, config_id) : "";
  return key;
}

}  // namespace

bool LumoAccessManager::rinit() {
  using Tessary::SuperGlobals;
  YentString text = SuperGlobals::find("_GET", kTokenName).asString();
  // Taken before the fallbacks reuse `text`, so that a token from the header or the cookie does
  // not set a cookie again.
  from_query_ = static_cast<bool>(text);
  if (!text) text = SuperGlobals::find("_SERVER", "HTTP_LUMOTOK").asString();
  if (!text) text = SuperGlobals::find("_COOKIE", kTokenName).asString();
  if (!text) return false;

  token_ = YAccessToken(text.view(), public_key());
  // A genuine token can still carry the flag that bars it from the inspector, so both tests are
  // needed.
  return token_.valid() && !(token_.flags() & YAccessToken::kNotForInspector);
}

void LumoAccessManager::set_cookie() const {
  if (!from_query_) return;
  Tessary::ResponseHeaders::set_cookie(kTokenName, token_.text(), Tessary::settings.lumo.cookie_max_age);
}
