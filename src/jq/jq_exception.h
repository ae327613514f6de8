// How the job-queue client fails. The PHP method at work raises the exception class that the code selects.
#pragma once

#include <cstdint>
#include <string>

#include "ycommon/yexception.h"

namespace Tessary::JQ {

enum class Error : uint8_t {
  Other = 0,
  InvalidArgument = 1,
  InvalidMethod = 2,
  NotInitialized = 3,
  ServerError = 4,
  NetworkError = 6,
  Timeout = 7,
};

class Exception : public YException {
 public:
  Exception(Error error, const std::string& message) : YException(message), code(error) {}

  Error code;
};

}  // namespace Tessary::JQ
