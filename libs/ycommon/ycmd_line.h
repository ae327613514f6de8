// Checks that a command line splits into words by the quoting rules of the POSIX shell. It expands nothing
// and runs nothing. A plain value.
#pragma once

#include <string>
#include <string_view>

namespace YUtils {

class CmdLine {
 public:
  explicit CmdLine(std::string_view command);

  bool parsed() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

}  // namespace YUtils
