// Tells the features of PHP errors and thrown exceptions, in the order of `Feature`. Request thread only.
//
// A feature registers during activation or request start; every registration ends with the request.
#pragma once

#include <functional>

#include "core/php/tessary_php_exception.h"
#include "core/tessary_feature.h"

namespace Tessary {

class ExecHandler;

class ErrorHandler {
 public:
  explicit ErrorHandler(ExecHandler& calls) : calls_(calls) {}

  void minit();
  void mshutdown();
  void reset();

  // Errors come before the script's handler sees them, and whatever error_reporting says. At the memory
  // limit there is no request memory to be had.
  void onError(Feature feature, std::function<void(const PhpError&)> callback);
  void onException(Feature feature, std::function<void(const PhpException&)> callback);

 private:
  static void error_cb(int type, zend_string* file, uint32_t line, zend_string* message);
  static void throw_exception_hook(zend_object* exception);

  void callErrorCallbacks(const PhpError& error) const;
  void callExceptionCallbacks(zend_object* exception) const;

  ExecHandler& calls_;
  PerFeature<std::function<void(const PhpError&)>> error_callbacks_;
  PerFeature<std::function<void(const PhpException&)>> exception_callbacks_;
  bool exceptions_wanted_ = false;
};

}  // namespace Tessary
