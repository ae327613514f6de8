// Raises the error and warning messages of the request thread as PHP errors (orvane.use_php_error_log).
//
// Raising one can run the script's error handler, or end the request with a jump. So it is not done where
// the message is logged, perhaps under a lock, but at the engine's next interrupt check, when none of our
// code is on the stack. Messages logged before the script starts wait for it: a bailout during the request
// start would end the whole process.
#pragma once

#include <string_view>

#include "ycommon/ylogger.h"

class LumoLogPhpSink final : public YLogger::Sink {
 public:
  // Only during module start-up.
  static void attach();
  static void detach();

  // Asks the engine for an interrupt if a message waits.
  static void schedule();

  // Raises what waits, now. Can bail out, so the caller must hold nothing.
  static void flush();

  void print(YLogger::Level level, const char* file, int line, std::string_view message) const override;
};
