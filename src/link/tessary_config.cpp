#include "link/tessary_config.h"

#include <pthread.h>
#include <unistd.h>

#include <utility>

#include "ycommon/ylogger.h"

namespace Tessary {
namespace {

constexpr std::string_view kDefaultCacheDir = "/opt/yent/tessary/var/cache";

// Each feature asks for the id at the start of a request. This lets them share one system call.
constexpr std::chrono::microseconds kLookInterval{200};

// Never destroyed at exit, because the sender thread may still be running then.
Config* config = nullptr;

}  // namespace

void Config::minit(std::string_view cache_dir) {
  guard_forks();
  delete std::exchange(config, nullptr);
  config = new Config(cache_dir.empty() ? kDefaultCacheDir : cache_dir);
  config->init();
}

void Config::mshutdown() {
  if (!config) return;
  YLOG(Debug, "[uid: {}] CONF done", ::getuid());
  delete std::exchange(config, nullptr);
}

Config* Config::instance() {
  return config;
}

// A child must not inherit a mutex that the sender thread holds, nor values that it is replacing.
void Config::guard_forks() {
  const auto lock = [] {
    if (!config) return;
    config->writer_mutex_.lock();
    config->values_mutex_.lock();
  };
  const auto unlock = [] {
    if (!config) return;
    config->values_mutex_.unlock();
    config->writer_mutex_.unlock();
  };
  [[maybe_unused]] static const int once = pthread_atfork(lock, unlock, unlock);
}

Config::Config(std::string_view cache_dir) : cache_(cache_dir, ".orvane_config_cache") {}

void Config::init() {
  YLOG(Debug, "[uid: {}] CONF init", ::getuid());
  if (!load(Cache::kPatience)) return;
  YLOG(Info, "Using cached CONF with ID {}", id_.load());
  logConf("Current conf");
}

uint32_t Config::id() {
  const YTime::Timestamp now = YTime::monotonicClock();
  if (!cache_.enabled() || now < next_look_.load(std::memory_order_relaxed)) return id_;
  next_look_.store(now + kLookInterval, std::memory_order_relaxed);

  const uint32_t stored = cache_.conf_id();
  if (stored != 0 && stored != file_id_) [[unlikely]] {
    // Whoever holds either lock is about to change the configuration, and a later call will see it.
    const std::unique_lock lock(writer_mutex_, std::try_to_lock);
    if (lock && load({})) {
      YLOG(Info, "Applied new CONF with ID {} from the cache", id_.load());
      logConf("New conf from cache");
    }
  }
  return id_;
}

// True when the file held another configuration. A damaged one is none, so the daemon's push is
// applied and written over it; it is not read again until its id changes.
bool Config::load(YTime::Duration patience) {
  uint32_t id = 0;
  Cache::Values values;
  if (!cache_.enabled()) return false;
  switch (cache_.get_records(id, values, patience)) {
    case Cache::Read::Done:
      break;
    case Cache::Read::Failed:
      return false;
    case Cache::Read::Damaged:
      file_id_ = id;
      return false;
  }
  if (id == 0) return false;
  const bool differs = id != id_;
  if (differs) replace(id, std::move(values));
  file_id_ = id;
  return differs;
}

void Config::replace(uint32_t id, Cache::Values values) {
  const std::lock_guard lock(values_mutex_);
  values_.swap(values);
  id_ = id;
}

YVariant Config::get_value(std::string_view ns, std::string_view key) const {
  const std::lock_guard lock(values_mutex_);
  const auto entries = values_.find(ns);
  if (entries == values_.end()) return {};
  const auto entry = entries->second.find(key);
  return entry == entries->second.end() ? YVariant() : entry->second;
}

void Config::transaction() {
  pending_id_ = 0;
  pending_values_.clear();
}

void Config::set_id(uint32_t id) {
  YLOG(Debug, "[uid: {}] CONF ID {}", ::getuid(), id);
  pending_id_ = id;
}

void Config::set_value(const std::string& ns, const std::string& key, YVariant value) {
  pending_values_[ns].emplace(key, std::move(value));
}

void Config::commit() {
  YLOG(Debug, "Commit new CONF with ID {}", pending_id_);
  const std::lock_guard lock(writer_mutex_);
  replace(pending_id_, std::exchange(pending_values_, {}));
  if (cache_.enabled()) {
    const uint32_t before = cache_.conf_id();
    file_id_ = cache_.set_records(pending_id_, values_) ? pending_id_ : before;
  }
  logConf("New configuration");
  YLOG(Info, "Applied new CONF with ID {}", pending_id_);
}

void Config::logConf(std::string_view title) const {
  if (!YLogger::enabled(YLogger::Level::Verbose)) return;
  YLOG(Verbose, "{}:", title);
  for (const auto& [name, entries] : values_) {
    YLOG(Verbose, "\tnamespace: '{}'", name);
    for (const auto& [key, value] : entries) YLOG(Verbose, "\t\t{} = {}", key, value);
  }
}

}  // namespace Tessary
