// Runs a fuzz target on each file of a folder.

#include <filesystem>
#include <fstream>
#include <vector>

#include "fuzz.h"

int main(int argc, char** argv) {
  FUZZ_CHECK(argc == 2 && !std::filesystem::is_empty(argv[1]));
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::puts(entry.path().c_str());
    std::ifstream file(entry.path(), std::ios::binary);
    // With no terminator and no spare room, so that the sanitizer sees a read past the end.
    std::vector<char> input(entry.file_size());
    file.read(input.data(), std::ssize(input));
    fuzz({input.data(), input.size()});
  }
}
