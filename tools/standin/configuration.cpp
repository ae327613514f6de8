#include "standin/configuration.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ycommon/yaccess_token.h"
#include "ycommon/yexception.h"

namespace standin {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono;

constexpr sys_days kFirstTick = 2026y / January / 1;

int64_t current_tick() {
  return (system_clock::now() - kFirstTick) / Configuration::kTick;
}

void set_value(const Json& value, orvane::rpc::config::v1::KeyValue& entry) {
  if (value.is_boolean()) {
    entry.set_bool_value(value.get<bool>());
  } else if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX) {
    entry.set_uint_value(value.get<uint64_t>());
  } else if (value.is_number_integer()) {
    entry.set_int_value(value.get<int64_t>());
  } else if (value.is_number_float()) {
    entry.set_double_value(value.get<double>());
  } else if (value.is_string()) {
    entry.set_string_value(value.get<std::string>());
  } else if (value.is_structured()) {
    entry.set_json_value(value.dump());
  }
}

Configuration::Values parse(const std::string& text, const std::string& public_key) {
  Json document = Json::parse(text);
  if (!document.is_object() || !std::ranges::all_of(document, &Json::is_object)) {
    throw YException(R"(expected {"namespace": {"key": value}})");
  }
  if (!public_key.empty()) document[YAccessToken::kConfigNamespace][YAccessToken::kConfigKey] = public_key;
  Configuration::Values values;
  for (const auto& [name, entries] : document.items()) {
    auto& space = *values.add_namespaces();
    space.mutable_ns()->set_name(name);
    for (const auto& [key, value] : entries.items()) {
      auto& entry = *space.add_values();
      entry.mutable_key()->set_name(key);
      set_value(value, entry);
    }
  }
  return values;
}

}  // namespace

Configuration::Configuration(std::string path, std::string public_key)
    : path_(std::move(path)), public_key_(std::move(public_key)), tick_(current_tick() + 1) {
  std::this_thread::sleep_until(kFirstTick + tick_ * kTick);
  text_ = read();
  load();
}

bool Configuration::refresh() {
  const int64_t tick = current_tick();
  if (tick == tick_) return false;
  tick_ = tick;
  // The text is compared, because two quick writes can leave the same size and time.
  std::optional<std::string> text = read();
  if (text == text_) return false;
  text_ = std::move(text);
  try {
    load();
    return true;
  } catch (const YException& error) {
    fmt::print(stderr, "keeping the last configuration: {}\n", error.what());
    return false;
  }
}

std::optional<std::string> Configuration::read() const {
  if (path_.empty()) return "{}";
  const std::ifstream file(path_);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return std::move(text).str();
}

void Configuration::load() {
  if (!text_) throw YException(fmt::format("cannot read {}", path_));
  // The clock may have been set back.
  const int64_t id = std::max<int64_t>(tick_, values_.id() + 1);
  try {
    values_ = parse(*text_, public_key_);
  } catch (const std::exception& error) {
    throw YException(fmt::format("{}: {}", path_, error.what()));
  }
  values_.set_id(id);
}

}  // namespace standin
