// orvane-standin: takes the daemon's place for tests, the demo and a first try. It has one thread.

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string_view>

#include "standin/options.h"
#include "standin/serve.h"
#include "standin/token.h"

namespace {

using standin::Options;

constexpr std::string_view kUsage =
    "usage: orvane-standin serve --listen ENDPOINT [--config FILE] [--key FILE] [--json]\n"
    "       orvane-standin token --key FILE\n";
constexpr int kUsageError = 2;

struct Command {
  std::string_view name;
  int (*run)(const Options&);
  // The option that the command cannot run without. main turns the command away while it is empty,
  // so run may count on its having a value.
  std::string Options::*required;
};

constexpr Command kCommands[] = {
    {"serve", standin::serve, &Options::listen},
    {"token", standin::print_token, &Options::key},
};

struct ValueOption {
  std::string_view name;
  std::string Options::*value;
};

constexpr ValueOption kValueOptions[] = {
    {"--listen", &Options::listen},
    {"--config", &Options::config},
    {"--key", &Options::key},
};

// Options may come in any order, and a repeated one keeps its last value. The word after a value
// option is taken as it stands, so `--key --json` names a key file called --json. A value option
// that comes last, with nothing after it, falls through both branches and fails.
bool parse(std::span<char*> arguments, Options& options) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view name = arguments[i];
    const auto* option = std::ranges::find(kValueOptions, name, &ValueOption::name);
    if (option != std::end(kValueOptions) && i + 1 < arguments.size()) {
      options.*option->value = arguments[++i];
    } else if (name == "--json") {
      options.json = true;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view name = argc > 1 ? argv[1] : "";
  if (name == "--help") {
    fmt::print("{}", kUsage);
    return 0;
  }
  const auto* command = std::ranges::find(kCommands, name, &Command::name);
  Options options;
  // The command is looked up first, so the words after it are parsed, and `required` followed,
  // only once a name has matched.
  if (command == std::end(kCommands) || !parse({argv + 2, argv + argc}, options) ||
      (options.*command->required).empty()) {
    fmt::print(stderr, "{}", kUsage);
    return kUsageError;
  }
  try {
    return command->run(options);
  } catch (const std::exception& error) {
    fmt::print(stderr, "orvane-standin: {}\n", error.what());
    return 1;
  }
}
