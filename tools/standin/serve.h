// The `serve` command.
#pragma once

#include "standin/options.h"

namespace standin {

// Returns the exit status after SIGTERM or SIGINT. Throws when it cannot start.
int serve(const Options& options);

}  // namespace standin
