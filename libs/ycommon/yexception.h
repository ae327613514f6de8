// The base of the exceptions that our own code throws.
#pragma once

#include <stdexcept>

class YException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
