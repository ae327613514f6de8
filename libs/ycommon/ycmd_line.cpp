/*
 * Walks once over a command, tracking the open quote, and keeps the first fault as text; an empty
 * text means that the command parsed.
 */
#include "ycommon/ycmd_line.h"

#include <fmt/format.h>

#include "ycommon/yutils.h"

namespace YUtils {
namespace {

std::string find_fault(std::string_view command) {
  if (const size_t nul = command.find('\0'); nul != std::string_view::npos) {
    return fmt::format("NUL byte at offset {}", nul);
  }
  if (trim(command).empty()) return "The command is empty";

  char quote = 0;
  size_t opened_at = 0;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    // Within single quotes a backslash is an ordinary character. Elsewhere it hides the next one,
    // so \" opens nothing.
    if (c == '\\' && quote != '\'') {
      // Inside double quotes, the unterminated quote is reported instead.
      if (++i == command.size() && !quote) return "The command ends in a backslash";
    } else if (c == quote) {
      quote = 0;
    } else if (!quote && (c == '\'' || c == '"')) {
      quote = c;
      opened_at = i;
    }
  }
  if (!quote) return {};
  return fmt::format("Unterminated {} quote at offset {}", quote == '"' ? "double" : "single", opened_at);
}

}  // namespace

CmdLine::CmdLine(std::string_view command) : error_(find_fault(command)) {}

}  // namespace YUtils
