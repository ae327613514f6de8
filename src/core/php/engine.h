// PHP's own headers, in an order that compiles.
#pragma once

// clang-format off
#include <php.h>
#include <php_ini.h>
#include <php_main.h>
#include <SAPI.h>
#include <zend_exceptions.h>
// clang-format on
