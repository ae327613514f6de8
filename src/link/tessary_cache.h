// The file through which the PHP processes of a host share the last configuration; docs/protocol.md has its
// layout. A failure to open, read or write it turns the cache off for the rest of the process.
//
// A server's master opens it, and the workers inherit that access. Any thread may call enabled() and
// conf_id(); for the rest, the threads of a process must take turns.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ycommon/yfile.h"
#include "ycommon/yshared_lock.h"
#include "ycommon/yvariant.h"

namespace Tessary {

class Cache {
 public:
  using Namespace = std::map<std::string, YVariant, std::less<>>;
  using Values = std::map<std::string, Namespace, std::less<>>;

  // How long to wait for another process's lock, where waiting is acceptable at all.
  static constexpr std::chrono::milliseconds kPatience{50};

  Cache(std::string_view directory, std::string_view file_name);

  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }

  // One read and no lock, so only a hint that get_records() is worth calling. 0 when there is none.
  uint32_t conf_id() const;

  // These also fail, and then leave the cache on, when another process keeps the lock.
  bool get_records(uint32_t& id, Values& values, YTime::Duration patience);
  bool set_records(uint32_t id, const Values& values);

 private:
  bool open(std::string_view directory);
  bool create();
  bool verify_header();
  bool write_header();
  bool write_cache_records(uint32_t id, const Values& values);
  bool disable();

  std::string path_;
  YSharedReadWriteLock lock_;
  YFile file_;
  std::atomic<bool> enabled_ = true;
};

}  // namespace Tessary
