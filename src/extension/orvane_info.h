// The PHP function orvaneinfo(): the build's facts and a live test of the link to the daemon. It blocks the
// request thread for three calls.
#pragma once

#include <cstdint>

#include "core/php/engine.h"
#include "ycommon/yutils.h"

namespace Orvane::Info {

enum class Flag : uint8_t { PRINT = 1, ARRAY = 2, NO_PING = 4 };
using Flags = YUtils::enum_bitmask<Flag>;

// The result is the report with ARRAY, and otherwise false if the test failed.
void exec(Flags flags, zval* result);

}  // namespace Orvane::Info
