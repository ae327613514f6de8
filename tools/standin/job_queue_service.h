// The job-queue calls, answered from memory. Jobs are kept until they are cancelled, and never run.
#pragma once

#include "yrpc/server.h"

namespace standin {

// Starts with one queue, named "default".
void add_job_queue_service(orvane::transport::Server& server);

}  // namespace standin
