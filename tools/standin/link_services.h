// The calls that keep a PHP process linked to the daemon: login, ping, request ids, the configuration's id.
#pragma once

#include <cstdint>

#include "standin/configuration.h"
#include "yrpc/server.h"

namespace standin {

// Above the ids of any earlier run, under which a long request may still be sending.
uint64_t first_unused_request_id();

// `configuration` must outlive the server.
void add_link_services(orvane::transport::Server& server, const Configuration& configuration,
                       uint64_t first_request_id);

}  // namespace standin
