#include "link/tessary_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "ycommon/ylogger.h"
#include "ycommon/yscope.h"
#include "ycommon/yutils.h"

namespace Tessary {
namespace {

using Type = YVariant::Type;

struct Header {
  std::array<char, 6> magic{'O', 'R', 'V', 'A', 'N', 'E'};
  uint16_t version = 1;

  bool operator==(const Header&) const = default;
};

constexpr off_t kIdOffset = sizeof(Header);
constexpr off_t kRecordsOffset = kIdOffset + sizeof(uint32_t);
constexpr uint64_t kMaxNamespaces = 1000;
constexpr uint64_t kMaxValues = 10000;

// Logs `what` with the reason in errno, and returns false.
bool failed(std::string_view what) {
  YLOG(Warning, "Failed to {} : {}", what, YUtils::strerror(errno));
  return false;
}

// Another local user must not be able to plant or change the configuration that this process runs by.
bool refused(std::string_view path, std::string_view why) {
  YLOG(
      Warning,
      "Refused {}: {}. The cache takes no link, no file that everyone may write, and no file of a user other "
      "than ours, root or the directory's owner",
      path, why);
  return false;
}

template <typename T>
std::string_view bytes_of(const T& value) {
  return {reinterpret_cast<const char*>(&value), sizeof value};
}

std::string_view up_to_nul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

void write_string(std::string& out, std::string_view text) {
  out += bytes_of(uint64_t{text.size()});
  out += text;
}

void write_conf_value(std::string& out, const YVariant& value) {
  out += bytes_of(value.type());
  switch (value.type()) {
    case Type::Bool:
      out += bytes_of(value.get<bool>());
      break;
    case Type::Int32:
      out += bytes_of(value.get<int32_t>());
      break;
    case Type::UInt32:
      out += bytes_of(value.get<uint32_t>());
      break;
    case Type::Int64:
      out += bytes_of(value.get<int64_t>());
      break;
    case Type::UInt64:
      out += bytes_of(value.get<uint64_t>());
      break;
    case Type::Double:
      out += bytes_of(value.get<double>());
      break;
    case Type::Text:
    case Type::Json:
      write_string(out, up_to_nul(value.get<std::string>()));
      break;
    default:
      break;
  }
}

std::string encode(const Cache::Values& values) {
  std::string out(bytes_of(uint64_t{values.size()}));
  for (const auto& [name, entries] : values) {
    write_string(out, name);
    out += bytes_of(uint64_t{entries.size()});
    for (const auto& [key, value] : entries) {
      write_string(out, key);
      write_conf_value(out, value);
    }
  }
  return out;
}

// The whole file as this process would write it.
std::string file_contents(uint32_t id, const Cache::Values& values) {
  std::string out(bytes_of(Header()));
  out += bytes_of(id);
  out += encode(values);
  return out;
}

// Reads a file that may hold anything at all. It runs once per configuration, so it needs no buffer. Its
// reasons for refusing a file go to the debug log, since a reader may look at the same file twice.
class Reader {
 public:
  // Damaged files are cut short or refused; only a failure of the system call is Failed.
  enum class Outcome { Whole, CutShort, Refused, Failed };

  explicit Reader(const YFile& file) : file_(file) {}

  Outcome read_cache_records(Cache::Values& values) {
    if (read_header() && read_namespaces(values)) return Outcome::Whole;
    values.clear();
    return failed_ ? Outcome::Failed : cut_short_ ? Outcome::CutShort : Outcome::Refused;
  }

 private:
  bool read_header() {
    Header header;
    uint32_t id = 0;
    if (!read(header, "read CONF cache header") || !read(id, "read CONF ID value")) return false;
    if (header.magic != Header().magic) {
      YLOG(Debug, "Invalid CONF cache magic");
      return false;
    }
    if (header.version != Header().version) {
      YLOG(Debug, "CONF cache versions do not match; expected {}, got {}", Header().version, header.version);
      return false;
    }
    return true;
  }

  // The daemon's configurations always have their count, so a file that ends before it is cut short.
  bool read_namespaces(Cache::Values& values) {
    uint64_t count = 0;
    if (!read(count, "read CONF cache number of namespaces")) return false;
    if (count > kMaxNamespaces) {
      YLOG(Debug, "Too many CONF cache namespaces ({})", count);
      return false;
    }
    for (; count > 0; --count) {
      std::string name;
      Cache::Namespace entries;
      if (!read_string(name) || !read_entries(entries)) return false;
      values.emplace(std::move(name), std::move(entries));
    }
    return true;
  }

  bool read_entries(Cache::Namespace& entries) {
    uint64_t count = 0;
    if (!read(count, "read CONF cache number of values")) return false;
    if (count > kMaxValues) {
      YLOG(Debug, "Too many CONF cache values ({})", count);
      return false;
    }
    for (; count > 0; --count) {
      std::string key;
      YVariant value;
      if (!read_string(key) || !read_conf_value(value)) return false;
      entries.emplace(std::move(key), std::move(value));
    }
    return true;
  }

  bool read_conf_value(YVariant& value) {
    Type type{};
    if (!read(type, "read CONF cache value type")) return false;
    switch (type) {
      case Type::Bool:
        return read_number<bool, uint8_t>(value);
      case Type::Int32:
        return read_number<int32_t>(value);
      case Type::UInt32:
        return read_number<uint32_t>(value);
      case Type::Int64:
        return read_number<int64_t>(value);
      case Type::UInt64:
        return read_number<uint64_t>(value);
      case Type::Double:
        return read_number<double>(value);
      case Type::Text:
      case Type::Json: {
        std::string text;
        if (!read_string(text)) return false;
        value = type == Type::Json ? YVariant::createJson(up_to_nul(text)) : YVariant(up_to_nul(text));
        return true;
      }
      default:
        return true;
    }
  }

  template <typename T, typename Stored = T>
  bool read_number(YVariant& value) {
    Stored number{};
    if (!read(number, "read CONF cache value")) return false;
    value = YVariant(static_cast<T>(number));
    return true;
  }

  // In pieces, so that a wrong length cannot cause an allocation of its own size.
  bool read_string(std::string& text) {
    constexpr uint64_t kPiece = 4096;
    uint64_t size = 0;
    if (!read(size, "read CONF cache string size")) return false;
    while (text.size() < size) {
      const size_t done = text.size();
      text.resize(std::min(size, done + kPiece));
      if (!read(text.data() + done, text.size() - done, "read CONF cache string")) return false;
    }
    return true;
  }

  template <typename T>
  bool read(T& value, std::string_view what) {
    return read(&value, sizeof value, what);
  }

  bool read(void* data, size_t size, std::string_view what) {
    if (file_.read(offset_, data, size)) {
      offset_ += size;
      return true;
    }
    if (errno != ENODATA) {
      failed_ = true;
      return failed(what);
    }
    YLOG(Debug, "Failed to {} : the file ends before offset {}", what, offset_ + size);
    cut_short_ = true;
    return false;
  }

  const YFile& file_;
  off_t offset_ = 0;
  bool cut_short_ = false;
  bool failed_ = false;
};

}  // namespace

Cache::Cache(std::string_view directory, std::string_view file_name)
    : path_(fmt::format("{}/{}", directory, file_name)), lock_(path_ + ".lock") {
  if (open(directory)) {
    YLOG(Debug, "CONF cache file {} opened", path_);
  } else {
    file_.close();
    disable();
  }
}

bool Cache::open(std::string_view directory) {
  if (!lock_.valid()) {
    if (!lock_.refusal().empty()) return refused("CONF cache lock file " + path_ + ".lock", lock_.refusal());
    // A host that has no cache directory for this user is common, and no error.
    if (::faccessat(AT_FDCWD, std::string(directory).c_str(), W_OK, AT_EACCESS) != 0) {
      return failed("open CONF cache file " + path_);
    }
    YLOG(Error, "Failed to create file lock: {}", lock_.error());
    return false;
  }
  const bool locked = lock_.lock_for_write(kPatience);
  const YScopeExit unlock([&] { lock_.unlock(); });
  YLOG(Verbose, "trying to open an existing CONF cache file {}", path_);
  // The check can be spared while another process holds the lock: get_records() makes its own.
  if (file_.open(path_)) return !locked || verify_header();
  if (!file_.refusal().empty()) return refused("CONF cache file " + path_, file_.refusal());
  return errno == ENOENT && locked ? create() : failed("open CONF cache file " + path_);
}

bool Cache::create() {
  YLOG(Verbose, "trying to create a new CONF cache file {}", path_);
  if (!file_.open(path_, O_CREAT | O_EXCL)) return failed("open CONF cache file " + path_);
  if (write_header()) return true;
  // A file without a header would turn the cache off for every later process.
  ::unlink(path_.c_str());
  return false;
}

bool Cache::verify_header() {
  Header header;
  const bool whole = file_.read(0, &header, sizeof header);
  if (!whole && errno != ENODATA) return failed("read CONF cache header");
  if (whole && header == Header()) return true;
  if (!whole) {
    report_damage(true);
  } else if (header.magic != Header().magic) {
    YLOG(Warning, "Invalid CONF cache magic");
  } else {
    YLOG(Info, "CONF cache versions do not match; expected {}, got {}", Header().version, header.version);
  }
  YLOG(Info, "Clearing the CONF cache");
  return write_header();
}

// Leaves nothing but the header.
bool Cache::write_header() {
  if (!file_.truncate(kIdOffset)) return failed("ftruncate");
  return file_.write(0, bytes_of(Header())) || failed("write CONF cache header");
}

uint32_t Cache::conf_id() const {
  uint32_t id = 0;
  if (file_.read(kIdOffset, &id, sizeof id)) return id;
  YLOG(Debug, "CONF cache is empty");
  return 0;
}

Cache::Read Cache::get_records(uint32_t& id, Values& values, YTime::Duration patience) {
  if (!lock_.lock_for_read(patience)) return Read::Failed;
  Reader::Outcome outcome{};
  {
    const YScopeExit unlock([&] { lock_.unlock(); });
    id = conf_id();
    if (id == 0) return Read::Done;
    outcome = Reader(file_).read_cache_records(values);
  }
  switch (outcome) {
    case Reader::Outcome::Whole:
      return Read::Done;
    case Reader::Outcome::Failed:
      disable();
      return Read::Failed;
    case Reader::Outcome::CutShort:
    case Reader::Outcome::Refused:
      break;
  }
  report_damage(outcome == Reader::Outcome::CutShort);
  id = clear_damaged_file(id, patience);
  return Read::Damaged;
}

// Looks again under the exclusive lock, since another process may have written the file since. Returns the id
// that the file holds then.
uint32_t Cache::clear_damaged_file(uint32_t id, YTime::Duration patience) {
  if (!lock_.lock_for_write(patience)) return conf_id();
  const YScopeExit unlock([&] { lock_.unlock(); });
  if (Values values; conf_id() == id && Reader(file_).read_cache_records(values) != Reader::Outcome::Whole) {
    YLOG(Info, "Clearing the CONF cache");
    if (!write_header()) disable();
  }
  return conf_id();
}

bool Cache::set_records(uint32_t id, const Values& values) {
  const std::string contents = file_contents(id, values);
  if (!lock_.lock_for_write(kPatience)) return false;
  const YScopeExit unlock([&] { lock_.unlock(); });
  if (holds(id, contents)) {
    YLOG(Debug, "CONF cache is already up-to-date with CONF ID = {}", id);
    return true;
  }
  YLOG(Verbose, "old CACHE ID = {}, new CACHE ID = {}", conf_id(), id);
  return write_cache_records(contents) || disable();
}

// True when the file holds that id whole. Every worker of a server commits each configuration, and all but
// the first find the same bytes written, so those are compared before any record is read.
bool Cache::holds(uint32_t id, const std::string& contents) const {
  if (conf_id() != id) return false;
  struct stat status {};
  if (::fstat(file_.fd(), &status) == 0 && status.st_size == static_cast<off_t>(contents.size())) {
    std::string stored(contents.size(), '\0');
    if (file_.read(0, stored.data(), stored.size()) && stored == contents) return true;
  }
  Values values;
  return Reader(file_).read_cache_records(values) == Reader::Outcome::Whole;
}

// The id goes last. Until then it reads as 0, so a writer that fails or dies leaves a file that holds
// nothing.
bool Cache::write_cache_records(std::string_view contents) {
  if (!write_header()) return false;
  if (!file_.write(kRecordsOffset, contents.substr(kRecordsOffset)))
    return failed("flush the CONF cache file");
  return file_.write(kIdOffset, contents.substr(kIdOffset, sizeof(uint32_t))) ||
         failed("write CONF ID value");
}

void Cache::report_damage(bool cut_short) {
  if (std::exchange(damage_reported_, true)) return;
  YLOG(Warning, "CONF cache file {} is {}; the next configuration will replace it", path_,
       cut_short ? "cut short" : "damaged");
}

bool Cache::disable() {
  YLOG(Warning, "CONF cache disabled");
  enabled_ = false;
  return false;
}

}  // namespace Tessary
