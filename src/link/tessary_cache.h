// The file through which the PHP processes of a host share the last configuration; docs/protocol.md has its
// layout. A failure to open, read or write it turns the cache off for the rest of the process. A file that is
// damaged, cut short as a full disk or a crash may leave it or holding what no writer writes, is not such a
// failure: it holds no configuration, and the next one written replaces it.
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

  enum class Read {
    // `id` and `values` are what the file holds; an id of 0 has no values.
    Done,
    // Another process keeps the lock, or the cache has turned itself off.
    Failed,
    // The file is damaged, and holds no configuration. It is cleared unless another process keeps the lock;
    // `id` is what it holds after that.
    Damaged,
  };
  Read get_records(uint32_t& id, Values& values, YTime::Duration patience);

  // Also fails, and then leaves the cache on, when another process keeps the lock.
  bool set_records(uint32_t id, const Values& values);

 private:
  bool open(std::string_view directory);
  bool create();
  bool verify_header();
  bool write_header();
  bool write_cache_records(std::string_view contents);
  bool holds(uint32_t id, const std::string& contents) const;
  uint32_t clear_damaged_file(uint32_t id, YTime::Duration patience);
  void report_damage(bool cut_short);
  bool disable();

  std::string path_;
  YSharedReadWriteLock lock_;
  YFile file_;
  std::atomic<bool> enabled_ = true;
  // Once is enough for a process.
  bool damage_reported_ = false;
};

}  // namespace Tessary
