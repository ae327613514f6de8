# Finds the PHP to build against and declares the target php_headers.

find_program(PHP_CONFIG NAMES php-config8.5 php-config NAMES_PER_DIR HINTS ${PROJECT_SOURCE_DIR}/.deps/php
             DOC "The php-config of PHP 8.5")

function(php_config option result)
  execute_process(COMMAND ${PHP_CONFIG} ${option} OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Orvane found no working php-config: set PHP_CONFIG to that of PHP 8.5.")
  endif()
  set(${result} ${output} PARENT_SCOPE)
endfunction()

php_config(--version PHP_VERSION)
if(NOT PHP_VERSION MATCHES "^8\\.5\\.")
  message(FATAL_ERROR "Orvane needs PHP 8.5, but PHP_CONFIG names PHP ${PHP_VERSION}.")
endif()

php_config(--include-dir PHP_INCLUDE_DIR)
file(STRINGS ${PHP_INCLUDE_DIR}/main/php_config.h thread_safe REGEX "^#define ZTS 1")
if(thread_safe)
  message(FATAL_ERROR "Orvane needs a PHP that is not thread-safe, but PHP_CONFIG names a ZTS build.")
endif()

php_config(--extension-dir PHP_EXTENSION_DIR)

add_library(php_headers INTERFACE)
target_include_directories(php_headers SYSTEM INTERFACE ${PHP_INCLUDE_DIR} ${PHP_INCLUDE_DIR}/main
                           ${PHP_INCLUDE_DIR}/Zend ${PHP_INCLUDE_DIR}/TSRM ${PHP_INCLUDE_DIR}/ext/date/lib)
