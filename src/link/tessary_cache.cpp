#include "link/tessary_cache.h"

#include <fcntl.h>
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

// Reads records that may be anything at all. It runs once per configuration, so it needs no buffer.
class Reader {
 public:
  enum class Outcome { Whole, CutShort, Refused };

  explicit Reader(const YFile& file) : file_(file) {}

  Outcome read_cache_records(Cache::Values& values) {
    if (read_namespaces(values)) return Outcome::Whole;
    return cut_short_ ? Outcome::CutShort : Outcome::Refused;
  }

 private:
  // The daemon's configurations always have their count, so a file that ends before it is cut short.
  bool read_namespaces(Cache::Values& values) {
    uint64_t count = 0;
    if (!read(count, "read CONF cache number of namespaces")) return false;
    if (count > kMaxNamespaces) {
      YLOG(Warning, "Too many CONF cache namespaces ({})", count);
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
      YLOG(Warning, "Too many CONF cache values ({})", count);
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
    if (errno != ENODATA) return failed(what);
    YLOG(Debug, "Failed to {} : the file ends before offset {}", what, offset_ + size);
    cut_short_ = true;
    return false;
  }

  const YFile& file_;
  off_t offset_ = kRecordsOffset;
  bool cut_short_ = false;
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
    report_cut();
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
    if (Header header; !file_.read(0, &header, sizeof header) || header != Header()) {
      YLOG(Warning, "Invalid CONF cache magic");
      disable();
      return Read::Failed;
    }
    outcome = Reader(file_).read_cache_records(values);
  }
  if (outcome == Reader::Outcome::Whole) return Read::Done;
  if (outcome == Reader::Outcome::Refused) {
    disable();
    return Read::Failed;
  }
  values.clear();
  report_cut();
  id = clear_cut_file(id, patience);
  return Read::CutShort;
}

// Looks again under the exclusive lock, since another process may have written the file since. Returns the id
// that the file holds then.
uint32_t Cache::clear_cut_file(uint32_t id, YTime::Duration patience) {
  if (!lock_.lock_for_write(patience)) return conf_id();
  const YScopeExit unlock([&] { lock_.unlock(); });
  if (Values values;
      conf_id() == id && Reader(file_).read_cache_records(values) == Reader::Outcome::CutShort) {
    YLOG(Info, "Clearing the CONF cache");
    if (!write_header()) disable();
  }
  return conf_id();
}

bool Cache::set_records(uint32_t id, const Values& values) {
  if (!lock_.lock_for_write(kPatience)) return false;
  const YScopeExit unlock([&] { lock_.unlock(); });
  if (holds(id)) {
    YLOG(Debug, "CONF cache is already up-to-date with CONF ID = {}", id);
    return true;
  }
  YLOG(Verbose, "old CACHE ID = {}, new CACHE ID = {}", conf_id(), id);
  return write_cache_records(id, encode(values)) || disable();
}

// A file that was cut short after the id holds nothing, whatever its id.
bool Cache::holds(uint32_t id) const {
  Values values;
  return conf_id() == id && Reader(file_).read_cache_records(values) != Reader::Outcome::CutShort;
}

// The id goes last. Until then it reads as 0, so a writer that fails or dies leaves a file that holds
// nothing.
bool Cache::write_cache_records(uint32_t id, const std::string& records) {
  if (!write_header()) return false;
  if (!file_.write(kRecordsOffset, records)) return failed("flush the CONF cache file");
  return file_.write(kIdOffset, bytes_of(id)) || failed("write CONF ID value");
}

void Cache::report_cut() {
  if (!std::exchange(cut_reported_, true))
    YLOG(Warning, "CONF cache file {} is cut short; the next configuration will replace it", path_);
}

bool Cache::disable() {
  YLOG(Warning, "CONF cache disabled");
  enabled_ = false;
  return false;
}

}  // namespace Tessary
