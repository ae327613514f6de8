// The record of one PHP function, method or script body. Request thread only.
//
// A record holds copies of the names and nothing of the engine's, so it stays valid, at the same address,
// until the request is over, whatever the engine frees meanwhile. It is usually kept for later requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tessary_feature.h"
#include "ycommon/ytime.h"

namespace Tessary {

// One pointer for each feature, which owns what it points to.
class PhpResourceStorage {
 public:
  template <typename T>
  T* resource(Feature feature) const {
    return static_cast<T*>(resources_[feature]);
  }

  void set_resource(Feature feature, void* resource) { resources_[feature] = resource; }
  void clear_resources() { resources_ = {}; }

 private:
  PerFeature<void*> resources_{};
};

// The calls of one function in this request. Times are kept only for a function that a filter wants timed;
// own times mean something only while every function is.
struct CallStats {
  // Raised after a call's enter callbacks.
  uint64_t calls = 0;
  // Timed calls in progress, those of suspended fibers not counted.
  uint32_t depth = 0;
  // From each outermost entry to its return, so recursion counts once.
  YTime::Duration total_time{};
  YTime::Duration total_own_time{};
  YTime::Timestamp start_time{};
};

struct NamedHooks;

// The statistics and the resource slots start empty in every request.
class PhpFunction : public PhpResourceStorage {
 public:
  // What tells one function from another. Internal functions have no file and no lines.
  struct Key {
    std::string_view scope;
    std::string_view name;
    std::string_view filename;
    uint32_t line_start = 0;
    uint32_t line_end = 0;
    bool internal = false;

    bool operator==(const Key&) const = default;
  };

  // What the call observer does at this function's calls in the current request.
  struct Plan {
    uint64_t request = 0;
    const NamedHooks* named = nullptr;
    FeatureSet enter = 0;
    FeatureSet leave = 0;
    bool timed = false;
    bool watched = false;
    // A property's get hook, which the engine learns to call past the observer.
    bool property_get = false;
  };

  // `key.filename` must outlive the record and be followed by a NUL.
  PhpFunction(const Key& key, bool closure);
  PhpFunction(const PhpFunction&) = delete;
  PhpFunction& operator=(const PhpFunction&) = delete;

  // What rules and filters match: "strlen", "Cart::total", "/srv/index.php:12" for a closure, and
  // "/srv/index.php" for a script body.
  std::string_view get_ident() const { return ident_; }

  // What reports show: "strlen", "Cart::total", the engine's name of a closure, "{main}".
  std::string_view get_full_name() const { return full_name_; }

  const Key& key() const { return key_; }
  bool is_internal() const { return key_.internal; }
  // Empty for a script body: main code, include or eval.
  std::string_view name() const { return key_.name; }
  std::string_view scope() const { return key_.scope; }
  // Followed by a NUL; the same text always has the same address.
  std::string_view filename() const { return key_.filename; }
  uint32_t line_start() const { return key_.line_start; }
  uint32_t line_end() const { return key_.line_end; }

  Plan plan;
  CallStats stats;

  // Room for a filter to remember its answer from one request to the next; 0 until it does, and again after
  // the observer's filters were reset.
  PerFeature<uint8_t> verdicts{};

 private:
  Key key_;
  std::string full_name_;
  std::string_view ident_;
  std::string closure_ident_;
};

}  // namespace Tessary
