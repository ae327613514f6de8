// How the job-queue client fails. The PHP method at work raises the exception class that the code selects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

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
  // Shows each NUL byte of `message` as a backslash and a zero, since PHP would end the message there.
  Exception(Error error, std::string message) : YException(escape_nul(std::move(message))), code(error) {}

  Error code;

 private:
  static std::string escape_nul(std::string text) {
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2)) {
      text.replace(at, 1, "\\0");
    }
    return text;
  }
};

}  // namespace Tessary::JQ
