// Finds the files of one name in a directory. Any thread may use its own.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace YUtils {

class DirectoryScanner {
 public:
  using ErrorCallback = std::function<void(const std::string&)>;

  DirectoryScanner(std::string directory, ErrorCallback on_error)
      : directory_(std::move(directory)), on_error_(std::move(on_error)) {}

  // False when the directory itself cannot be read. Links are followed; whatever cannot be read further down,
  // or was reached before, is reported and passed over.
  bool scan(const std::string& file_name, bool recursive);

  // A directory's own file comes first, then its subdirectories by name.
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  bool visit(const std::filesystem::path& directory, const std::string& file_name, bool recursive);
  bool fail(const std::filesystem::path& path, std::string_view reason) const;

  std::string directory_;
  ErrorCallback on_error_;
  std::set<std::filesystem::path> visited_;
  std::vector<std::string> paths_;
};

}  // namespace YUtils
