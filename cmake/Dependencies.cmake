# The libraries we call. A missing one stops the build with the name of its Debian package.

function(orvane_require found what package)
  if(NOT found)
    message(FATAL_ERROR "Orvane needs ${what}: install the package ${package}.")
  endif()
endfunction()

find_package(Threads REQUIRED)
find_package(PkgConfig QUIET)
orvane_require("${PKG_CONFIG_FOUND}" pkg-config pkgconf)

pkg_check_modules(zmq QUIET IMPORTED_TARGET libzmq)
orvane_require("${zmq_FOUND}" ZeroMQ libzmq3-dev)
pkg_check_modules(re2 QUIET IMPORTED_TARGET re2)
orvane_require("${re2_FOUND}" RE2 libre2-dev)
pkg_check_modules(sodium QUIET IMPORTED_TARGET libsodium)
orvane_require("${sodium_FOUND}" libsodium libsodium-dev)

find_package(fmt QUIET)
orvane_require("${fmt_FOUND}" fmt libfmt-dev)
find_package(nlohmann_json 3.11 QUIET)
orvane_require("${nlohmann_json_FOUND}" nlohmann-json nlohmann-json3-dev)
find_package(Protobuf QUIET)
orvane_require("${Protobuf_FOUND}" "Protocol Buffers" libprotobuf-dev)
orvane_require("${Protobuf_PROTOC_EXECUTABLE}" protoc protobuf-compiler)
