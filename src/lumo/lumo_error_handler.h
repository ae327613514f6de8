// Reports each PHP error and each thrown exception of an inspected request as it happens. Request thread
// only.
#pragma once

#include "core/php/tessary_php_exception.h"

class LumoRequest;

namespace Lumo {

class ErrorHandler {
 public:
  explicit ErrorHandler(const LumoRequest& lumo) : lumo_(lumo) {}

  // Registers for what the settings ask for at this moment.
  void rinit() const;

 private:
  void reportPhpError(const Tessary::PhpError& error) const;
  void reportPhpException(const Tessary::PhpException& exception) const;

  const LumoRequest& lumo_;
};

}  // namespace Lumo
