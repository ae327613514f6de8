// Conversions that the methods of several classes share. Request thread only.
#pragma once

#include "jq/jq_job_definition.h"
#include "jq/jq_schedule.h"

namespace Tessary::JQ {

// `object` must implement JobDefinition.
JobDefinition& job_definition_of(const zval* object);

// Fills `result` with a DateTimeImmutable; with null for the epoch itself, which is how the daemon says
// "never", and for a malformed time.
void create_php_date_time_immutable(zval* result, Time time);

}  // namespace Tessary::JQ
