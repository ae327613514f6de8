/*
 * Turns the two byte ranges of a trace into JSON records, checking them on the way. TraceReader
 * walks the records in order: the header picks a row of kLayouts, whose fields say what to read
 * next. Reader does the bounded reads, and Items turns addresses into the strings, classes and
 * functions of the additional data. A broken rule throws through require, and decode_trace puts
 * the record's index before the message. The visitor gets each record as soon as it is read, so it
 * may have seen some before a later one fails.
 */
#include "standin/trace_decoder.h"

#include <fmt/format.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "ycommon/yexception.h"

namespace standin {
namespace {

using Json = TraceRecord;

constexpr int kMaxArrayDepth = 64;

void require(bool condition, const char* otherwise) {
  if (!condition) throw YException(otherwise);
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  size_t left() const { return rest_.size(); }

  // The other reads all come through here, so this one length check covers them. The view points
  // into the caller's buffer.
  std::string_view bytes(size_t count) {
    require(count <= left(), "a field runs past the end");
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }

  template <typename T>
  T number() {
    T value;
    std::memcpy(&value, bytes(sizeof value).data(), sizeof value);
    return value;
  }

  // One of an item's eight-byte fields, of which a `T` is used.
  template <typename T>
  T padded() {
    const T value = number<T>();
    require(bytes(8 - sizeof value).find_first_not_of('\0') == std::string_view::npos, "padding is not zero");
    return value;
  }

  // A length of 0 or more is that of a whole string. A negative one is the real length of a string
  // that was cut, and the number kept follows: -100 and 20 mean that 20 of 100 bytes are here. The
  // 64-bit variables let even the lowest int32_t be negated.
  Json cut_string() {
    const int64_t length = number<int32_t>();
    if (length >= 0) return bytes(length);
    const int64_t kept = number<int32_t>();
    require(kept >= 0 && kept < -length, "a cut string is not shorter than the whole");
    const std::string_view text = bytes(kept);
    return {{"cut", text}, {"length", -length}};
  }

  Json whole_string() {
    const std::string_view text = bytes(number<uint64_t>());
    require(text.empty() || number<char>() == '\0', "a string lacks its NUL");
    return text;
  }

 private:
  std::string_view rest_;
};

// The additional data. An address is either that of an item already met, or that of the next one.
class Items {
 public:
  enum class Kind { String, Class, Function };

  explicit Items(TracePart part) : part_(part), unread_(part.bytes) {}

  bool all_met() const { return unread_.left() == 0; }

  // Null for the address 0.
  Json optional(Kind kind, Reader& from) {
    const auto address = from.number<uint64_t>();
    if (address == 0) return nullptr;
    // An address just below the part wraps to a huge offset, which matches neither a known item
    // nor the next one. If the part starts at 1000 and 16 bytes have been read, a new item must be
    // at 1016.
    const uint64_t offset = address - part_.address;
    if (const auto known = met_.find(offset); known != met_.end()) {
      require(known->second.first == kind, "an address is that of another kind of item");
      return known->second.second;
    }
    require(offset == part_.bytes.size() - unread_.left(), "an address is not that of an item");
    Json item = kind == Kind::String ? read_string(offset) : read_described(kind);
    // Stored only when fully read, so an item that points back to itself is not found and is
    // refused.
    met_.try_emplace(offset, kind, item);
    return item;
  }

  Json required(Kind kind, Reader& from) {
    Json item = optional(kind, from);
    require(!item.is_null(), "an address is 0");
    return item;
  }

 private:
  Json read_string(size_t offset) {
    // Without a NUL, find gives npos, and the bounds check refuses that many bytes.
    const std::string_view text = unread_.bytes(part_.bytes.substr(offset).find('\0'));
    unread_.bytes(1);
    return text;
  }

  Json read_described(Kind kind) {
    const auto type = unread_.padded<uint8_t>();
    require(type == 1 || type == 2, "an item is neither internal nor a user's");
    const bool is_function = kind == Kind::Function;
    // Each field takes eight bytes. A class has name, flags, file and line, hence 32; a user's
    // function has its class too, hence 40; an internal function has no file or line, hence 24.
    // They are taken off unread_ before the addresses in them are followed, because new items that
    // they point to lie right after them.
    Reader fields(unread_.bytes(!is_function ? 32 : type == 2 ? 40 : 24));
    Json item = {{"name", required(Kind::String, fields)}, {"user", type == 2}};
    if (is_function) item["class"] = optional(Kind::Class, fields);
    item["flags"] = fields.padded<uint32_t>();
    if (fields.left() == 0) return item;
    item["file"] = optional(Kind::String, fields);
    item["line"] = fields.padded<uint32_t>();
    return item;
  }

  TracePart part_;
  Reader unread_;
  std::unordered_map<uint64_t, std::pair<Kind, Json>> met_;
};

using Kind = Items::Kind;

enum class Field {
  None,
  Request,
  Function,
  This,
  Arguments,
  Link,
  Value,
  Script,
  Output,
  Header,
  Status,
  Error,
  Event,
};

// What a record opens, or closes if it has a link.
enum class Span { None, Function, Include, Write };

struct Layout {
  const char* name;
  // The header bits that it may have.
  uint32_t optional;
  Span span;
  // Read in this order. A record that closes a span has Link first, which is how read_record tells
  // it from one that opens it. Places left out are None.
  Field fields[3];
};

constexpr uint32_t kTime = 1 << 5;
constexpr uint32_t kMemory = 1 << 6;
constexpr uint32_t kSource = 1 << 7;
constexpr uint32_t kTM = kTime | kMemory;
constexpr uint32_t kTMS = kTM | kSource;

// The row is the type number in a record's header, so the order is part of the format.
constexpr Layout kLayouts[] = {
    {"STARTUP", kTM, Span::None, {Field::Request}},
    {"SHUTDOWN", kTM, Span::None, {}},
    {"FUNCTION_CALL", kTMS, Span::Function, {Field::Function, Field::Arguments}},
    {"METHOD_CALL", kTMS, Span::Function, {Field::Function, Field::This, Field::Arguments}},
    {"FUNCTION_RETURN", kTM, Span::Function, {Field::Link, Field::Value}},
    {"FUNCTION_EXCEPTION", kTM, Span::Function, {Field::Link, Field::Value}},
    {"INCLUDE_CALL", kTMS, Span::Include, {Field::Script}},
    {"INCLUDE_RETURN", kTM, Span::Include, {Field::Link}},
    {"INCLUDE_EXCEPTION", kTM, Span::Include, {Field::Link, Field::Value}},
    {"SAPI_WRITE_START", kTime, Span::Write, {Field::Output}},
    {"SAPI_WRITE_END", kTime, Span::Write, {Field::Link}},
    {"SAPI_FLUSH", kTime, Span::None, {}},
    {"SAPI_HEADER", kTime, Span::None, {Field::Header}},
    {"SAPI_SEND_HEADERS", kTime, Span::None, {Field::Status}},
    {"SCRIPT_EXIT", kTM, Span::None, {}},
    {"SCRIPT_ERROR", kTMS, Span::None, {Field::Error}},
    {"CRASH", kTMS, Span::None, {}},
    {"USER_EVENT", kTM, Span::None, {Field::Event}},
};

class TraceReader {
 public:
  TraceReader(TracePart data, TracePart additional) : data_(data), items_(additional) {}

  void run(const std::function<void(const TraceRecord&)>& visit) {
    Reader unread(data_.bytes);
    // Runs at least once, so empty data fails on its first read.
    do {
      const Json record = read_record(unread);
      // Comparing the two conditions demands both ways: STARTUP comes first, and comes nowhere
      // else. The next check does the same for SHUTDOWN at the end.
      require((index_ == 0) == (record["type"] == "STARTUP"), "STARTUP is not the first record");
      require((unread.left() == 0) == (record["type"] == "SHUTDOWN"), "SHUTDOWN is not the last record");
      visit(record);
      ++index_;
    } while (unread.left() != 0);
    require(items_.all_met(), "there is additional data that nothing points to");
  }

  size_t index() const { return index_; }

 private:
  struct Opened {
    Span span;
    size_t index;
  };

  Json read_record(Reader& unread) {
    // Taken before the header is read, since a later link names the address where the record
    // starts.
    const uint64_t address = data_.address + (data_.bytes.size() - unread.left());
    // The low 5 bits are the type, bits 5 to 7 say which common fields are there, and the rest is
    // the length of the body. 6178 is 24 * 256 + 32 + 2: a FUNCTION_CALL with a time and a body of
    // 24 bytes, which are 12 of time, 8 of function and 4 of an argument count of 0.
    const auto header = unread.number<uint32_t>();
    require((header & 31) < std::size(kLayouts), "a record is of no known type");
    const Layout& layout = kLayouts[header & 31];
    require((header & kTMS & ~layout.optional) == 0, "a record has a field that its type cannot have");

    // A reader of the body alone keeps a wrong field from running into the next record.
    Reader in(unread.bytes(header >> 8));
    Json record = {{"type", layout.name}};
    if (header & kTime) record["time_ns"] = read_time(in);
    if (header & kMemory) record["memory"] = in.number<uint64_t>();
    if (header & kSource) {
      record["file"] = items_.required(Kind::String, in);
      record["line"] = in.number<uint32_t>();
    }
    for (const Field field : layout.fields) read_field(field, layout.span, in, record);
    require(in.left() == 0, "a record is longer than its fields");
    if (layout.span != Span::None && layout.fields[0] != Field::Link) open_[address] = {layout.span, index_};
    return record;
  }

  uint64_t read_time(Reader& in) {
    const auto seconds = in.number<uint64_t>();
    const auto nanoseconds = in.number<uint32_t>();
    const uint64_t time = seconds * 1'000'000'000 + nanoseconds;
    require(nanoseconds < 1'000'000'000 && time >= last_time_, "a time is malformed, or runs backwards");
    return last_time_ = time;
  }

  void read_field(Field field, Span span, Reader& in, Json& record) {
    switch (field) {
      case Field::None:
        break;
      case Field::Request:
        for (const char* key : {"uri", "path", "host", "method"})
          record[key] = items_.optional(Kind::String, in);
        break;
      case Field::Function:
        record["function"] = items_.required(Kind::Function, in);
        break;
      case Field::This:
        record["this"] = read_value(in);
        break;
      case Field::Arguments:
        record["arguments"] = Json::array();
        for (auto n = in.number<uint32_t>(); n > 0; --n) record["arguments"].push_back(read_value(in));
        break;
      case Field::Link:
        record["link"] = follow_link(span, in.number<uint64_t>());
        break;
      case Field::Value:
        record["value"] = read_value(in);
        break;
      case Field::Script:
        record["script"] = items_.required(Kind::String, in);
        break;
      case Field::Output:
        record["output"] = in.cut_string();
        break;
      case Field::Header:
        record["operation"] = in.number<uint8_t>();
        require(record["operation"] <= 5, "a header operation is unknown");
        // Only operations 0 to 2 bring a header string.
        if (record["operation"] <= 2) record["header"] = in.cut_string();
        break;
      case Field::Status:
        record["status"] = in.number<uint32_t>();
        record["status_line"] = in.whole_string();
        break;
      case Field::Error:
        record["error_type"] = in.number<uint32_t>();
        record["message"] = in.whole_string();
        break;
      case Field::Event:
        record["name"] = items_.required(Kind::String, in);
        require(in.number<uint32_t>() == ++events_, "an event is numbered out of turn");
        record["number"] = events_;
    }
  }

  size_t follow_link(Span span, uint64_t link) {
    // extract removes the record, so it can be closed once only. The kinds must agree too: a
    // FUNCTION_RETURN cannot close an include.
    const auto opened = open_.extract(link);
    require(opened && opened.mapped().span == span, "a link is not to an open record of its kind");
    return opened.mapped().index;
  }

  Json read_value(Reader& in, int depth = 0) {
    switch (const auto tag = in.number<uint8_t>()) {
      case 1:
        return nullptr;
      case 2:
      case 3:
        return tag == 3;
      case 4:
        return in.number<int64_t>();
      case 5:
        return in.number<double>();
      case 6:
        return in.cut_string();
      case 7:
        return read_array(in, depth + 1);
      case 8:
        // Braced lists are evaluated from left to right, so the name is read before the handle, as
        // the bytes lie. The pairs in read_array rely on this too.
        return {{"object", items_.required(Kind::Class, in).at("name")}, {"handle", in.number<uint32_t>()}};
      case 9:
        return {{"resource", items_.optional(Kind::String, in)}, {"id", in.number<uint64_t>()}};
      default:
        return {{"tag", tag}};
    }
  }

  Json read_array(Reader& in, int depth) {
    // Bounds the recursion with read_value, whose depth the data would otherwise decide.
    require(depth <= kMaxArrayDepth, "arrays are nested too deeply");
    const int64_t count = in.number<int32_t>();
    // Only the size is there: -5000 becomes an array_size of 5000.
    if (count < 0) return {{"array_size", -count}};
    Json pairs = Json::array();
    for (int64_t i = 0; i < count; ++i) {
      // Looks at the tag through a copy, so read_value still finds it.
      const auto key_tag = Reader(in).number<uint8_t>();
      require(key_tag == 4 || key_tag == 6, "a key is neither an integer nor a string");
      pairs.push_back(Json::array({read_value(in, depth), read_value(in, depth)}));
    }
    return {{"array", std::move(pairs)}};
  }

  TracePart data_;
  Items items_;
  std::unordered_map<uint64_t, Opened> open_;
  size_t index_ = 0;
  uint64_t last_time_ = 0;
  uint32_t events_ = 0;
};

}  // namespace

void decode_trace(TracePart data, TracePart additional,
                  const std::function<void(const TraceRecord&)>& visit) {
  TraceReader reader(data, additional);
  try {
    reader.run(visit);
  } catch (const YException& error) {
    // The index goes up only after the visitor returns, so it is still that of the failed record.
    // For additional data left over at the end, it is the number of records.
    throw YException(fmt::format("record {}: {}", reader.index(), error.what()));
  }
}

}  // namespace standin
