// The command line. An option that was not given is empty.
#pragma once

#include <string>

namespace standin {

struct Options {
  std::string listen;
  std::string config;
  std::string key;
  bool json = false;
};

}  // namespace standin
