/*
 * Walks a directory depth first and collects the paths of matching files. Failures go to the
 * callback, and only those of the top directory decide the result of `scan`.
 */
#include "ycommon/ydirectory_scanner.h"

#include <fmt/format.h>

namespace YUtils {

namespace fs = std::filesystem;

bool DirectoryScanner::scan(const std::string& file_name, bool recursive) {
  visited_.clear();
  paths_.clear();
  return visit(directory_, file_name, recursive);
}

bool DirectoryScanner::visit(const fs::path& directory, const std::string& file_name, bool recursive) {
  std::error_code error;
  fs::path real = fs::canonical(directory, error);
  if (error) return fail(directory, error.message());
  // The canonical path makes two links to one directory count as one, and stops a link to a parent
  // from recursing for ever.
  if (!visited_.insert(std::move(real)).second) return fail(directory, "already reached by another path");

  std::set<fs::path> subdirectories;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
    // Kept apart from `error`, which would end the loop: one unreadable entry must not hide the
    // rest.
    std::error_code entry_error;
    if (entry->is_directory(entry_error)) {
      if (recursive) subdirectories.insert(entry->path());
    } else if (entry_error) {
      fail(entry->path(), entry_error.message());
    } else if (entry->path().filename() == file_name && entry->is_regular_file(entry_error)) {
      paths_.push_back(entry->path());
    }
  }
  // Files found before the failure stay in paths_, but the subdirectories gathered so far are not
  // visited.
  if (error) return fail(directory, error.message());
  for (const fs::path& subdirectory : subdirectories) visit(subdirectory, file_name, recursive);
  return true;
}

bool DirectoryScanner::fail(const fs::path& path, std::string_view reason) const {
  on_error_(fmt::format("Failed to scan {}: {}", path.native(), reason));
  return false;
}

}  // namespace YUtils
