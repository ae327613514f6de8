// What this build is.
#pragma once

namespace Tessary {

inline constexpr char kName[] = "Orvane";
inline constexpr char kVersion[] = ORVANE_VERSION;

// Seven digits of the source revision.
extern const char kBuildHash[];

// The version and the build hash: "3.0.0 [#1a2b3c4]".
extern const char kVersionText[];

}  // namespace Tessary
