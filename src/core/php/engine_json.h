// The header of PHP's json extension, which does not declare its own linkage.
#pragma once

#include "core/php/engine.h"

// clang-format off
#include <zend_smart_str.h>
extern "C" {
#include <ext/json/php_json.h>
}
// clang-format on
