// The input is the configuration cache file. What can be read from it can be written and read again.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz.h"
#include "link/tessary_cache.h"

namespace {

const struct Folder {
  Folder() { FUZZ_CHECK(mkdtemp(path.data())); }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path = std::filesystem::temp_directory_path() / "orvane-XXXXXX";
} folder;

}  // namespace

void fuzz(std::string_view input) {
  const std::string path = folder.path + "/cache";
  ::unlink(path.c_str());
  std::ofstream(path, std::ios::binary) << input;
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  Tessary::Cache cache(folder.path, "cache");
  uint32_t id = 0;
  Tessary::Cache::Values values;
  using Read = Tessary::Cache::Read;
  const Read read = cache.enabled() ? cache.get_records(id, values, {}) : Read::Failed;
  // With no other process about, a damaged file is cleared at once.
  if (read == Read::Damaged) FUZZ_CHECK(id == 0 && values.empty() && cache.conf_id() == 0);
  if (read != Read::Done || id == 0) return;

  const uint32_t next = id % 1000 + 1;
  Tessary::Cache::Values again;
  FUZZ_CHECK(cache.set_records(next, values) && cache.get_records(id, again, {}) == Read::Done);
  FUZZ_CHECK(id == next && again.size() == values.size());
}
