// The features that listen to the engine, and a place for each of them.
#pragma once

#include <array>
#include <cstdint>

namespace Tessary {

// In the order in which they hear of an event: a call is in the trace before the rule that it fires.
enum class Feature : uint8_t { Sql, CodeTrace, Monitor, Lumo };

inline constexpr std::array kFeatures = {Feature::Sql, Feature::CodeTrace, Feature::Monitor, Feature::Lumo};

using FeatureSet = uint8_t;

constexpr FeatureSet bit(Feature feature) {
  return 1U << static_cast<unsigned>(feature);
}

template <typename T>
struct PerFeature {
  T& operator[](Feature feature) { return items[static_cast<size_t>(feature)]; }
  const T& operator[](Feature feature) const { return items[static_cast<size_t>(feature)]; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }

  std::array<T, kFeatures.size()> items{};
};

}  // namespace Tessary
