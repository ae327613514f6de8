/*
 * Joins the build's macros into the version strings at compile time.
 */
#include "core/tessary_version.h"

namespace Tessary {

const char kBuildHash[] = ORVANE_BUILD_HASH;
const char kVersionText[] = ORVANE_VERSION " [#" ORVANE_BUILD_HASH "]";

}  // namespace Tessary
