// The input is a script's command line. One that is accepted leaves no quote or backslash open, and any text
// without a NUL is accepted as an argument once it is quoted the way escapeshellarg() does it.

#include <string>

#include "fuzz.h"
#include "ycommon/ycmd_line.h"

namespace {

bool parses(std::string_view command) {
  return YUtils::CmdLine(command).parsed();
}

std::string as_argument(std::string_view text) {
  std::string word = "'";
  for (const char c : text) {
    word += c;
    if (c == '\'') word += "\\''";
  }
  return word + "'";
}

}  // namespace

void fuzz(std::string_view input) {
  const bool has_nul = input.find('\0') != std::string_view::npos;
  FUZZ_CHECK(parses("echo " + as_argument(input)) == !has_nul);
  if (!parses(input)) return;

  FUZZ_CHECK(!has_nul);
  const std::string command(input);
  FUZZ_CHECK(parses(command + command));
  for (const char opener : {'\'', '"', '\\'}) FUZZ_CHECK(!parses(command + opener));
}
