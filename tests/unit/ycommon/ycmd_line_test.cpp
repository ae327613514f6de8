/*
 * Feeds command lines to the parser and compares its error text, where an empty error must go
 * together with parsed() being true.
 */
#include "ycommon/ycmd_line.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_view_literals;

TEST(CmdLine, FollowsTheShellsQuoting) {
  // Offsets count from zero. In echo 'a\'' the backslash is literal, so the quote at 8 closes the
  // string and the one at 9 opens another.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(php a.php "it's" 'say "hi"' a\ b \" $(x) `y)", ""},
      {R"(echo "a\"b\\" 'c\')", ""},
      {" \t\n", "The command is empty"},
      {R"(echo "a" 'b)", "Unterminated single quote at offset 9"},
      {R"(echo 'a\'')", "Unterminated single quote at offset 9"},
      {R"(echo "a\")", "Unterminated double quote at offset 5"},
      {R"(echo "a\)", "Unterminated double quote at offset 5"},
      {R"(echo a\)", "The command ends in a backslash"},
      {"ls\0; rm"sv, "NUL byte at offset 2"},
  };
  for (const auto& [command, error] : cases) {
    const YUtils::CmdLine line(command);
    EXPECT_EQ(line.error(), error) << command;
    EXPECT_EQ(line.parsed(), error.empty()) << command;
  }
}

}  // namespace
