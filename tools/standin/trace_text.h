// A code trace in words. Both throw YException for one that cannot be decoded.
#pragma once

#include <string>

#include "standin/traces.h"

namespace standin {

// An array of the records, on one line.
std::string trace_as_json(const UploadedTrace& trace);

// For people: a line for each call, with its result and duration, and what happened in it indented below.
std::string trace_as_tree(const UploadedTrace& trace);

}  // namespace standin
