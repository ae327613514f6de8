// The configuration that the daemon has pushed, to this process or to another one of the host.
//
// Any thread may call id() and get_value(), which never wait for another process. Only the sender thread
// writes. minit() and mshutdown() run while there is no sender thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "link/tessary_cache.h"
#include "ycommon/yvariant.h"

namespace Tessary {

class Config {
 public:
  // An empty `cache_dir` stands for the default one.
  static void minit(std::string_view cache_dir);
  static void mshutdown();

  // Null outside minit() and mshutdown().
  static Config* instance();

  // First takes over a different configuration from the cache file, unless it has looked there within the
  // last 200 microseconds. 0 when there is none.
  uint32_t id();

  // Empty when absent. Does not look at the cache file: call id() first.
  YVariant get_value(std::string_view ns, std::string_view key) const;

  void transaction();
  void set_id(uint32_t id);
  // The first value of a key stays.
  void set_value(const std::string& ns, const std::string& key, YVariant value);
  void commit();

 private:
  explicit Config(std::string_view cache_dir);

  static void guard_forks();

  void init();
  bool load(YTime::Duration patience);
  void replace(uint32_t id, Cache::Values values);
  void logConf(std::string_view title) const;

  // Held to use the cache or to replace the configuration, so possibly while waiting for another process.
  std::mutex writer_mutex_;
  Cache cache_;
  // The file's id when we last read or wrote it. It differs from `id_` after a write that found the file
  // locked.
  std::atomic<uint32_t> file_id_ = 0;
  std::atomic<YTime::Timestamp> next_look_{};

  // Held only for a moment, and taken after `writer_mutex_`.
  mutable std::mutex values_mutex_;
  std::atomic<uint32_t> id_ = 0;
  Cache::Values values_;

  uint32_t pending_id_ = 0;
  Cache::Values pending_values_;
};

}  // namespace Tessary
