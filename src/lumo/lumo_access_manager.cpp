#include "lumo/lumo_access_manager.h"

#include "core/collectors/tessary_response_headers.h"
#include "core/collectors/tessary_super_globals.h"
#include "core/tessary_settings.h"
#include "link/tessary_config.h"

namespace {

constexpr std::string_view kTokenName = "lumotok";

// Empty until the daemon has pushed one.
std::string public_key() {
  Tessary::Config* config = Tessary::Config::instance();
  if (!config || config->id() == 0) return {};
  const YVariant key = config->get_value(YAccessToken::kConfigNamespace, YAccessToken::kConfigKey);
  return key.type() == YVariant::Type::Text ? key.get<std::string>() : std::string();
}

}  // namespace

bool LumoAccessManager::rinit() {
  using Tessary::SuperGlobals;
  YentString text = SuperGlobals::find("_GET", kTokenName).asString();
  from_query_ = static_cast<bool>(text);
  if (!text) text = SuperGlobals::find("_SERVER", "HTTP_LUMOTOK").asString();
  if (!text) text = SuperGlobals::find("_COOKIE", kTokenName).asString();
  if (!text) return false;

  token_ = YAccessToken(text.view(), public_key());
  return token_.valid() && !(token_.flags() & YAccessToken::kNotForInspector);
}

void LumoAccessManager::set_cookie() const {
  if (!from_query_) return;
  Tessary::ResponseHeaders::set_cookie(kTokenName, token_.text(), Tessary::settings.lumo.cookie_max_age);
}
