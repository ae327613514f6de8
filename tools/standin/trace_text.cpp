/*
 * Writes a decoded trace in two forms. For JSON, append_node writes out each record as it comes.
 * For people, Tree adds a line when something happens and goes back to a call's line when its
 * closing record arrives, to add the result and duration. Both depend on the keys that the decoder
 * gives its records, by which headline and show tell them apart. Text is returned only when the
 * whole trace has been decoded.
 */
#include "standin/trace_text.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "standin/describe.h"
#include "standin/json.h"

namespace standin {
namespace {

using Json = TraceRecord;

// Deep recursion would otherwise take room in proportion to its square.
constexpr size_t kMaxIndent = 40;

const std::string& text_of(const Json& string) {
  return string.get_ref<const std::string&>();
}

// The library's own writer refuses bytes that are not UTF-8, and loses infinities.
void append_node(std::string& out, const Json& node) {
  if (node.is_string()) return append_json(out, text_of(node));
  if (node.is_number_float()) return append_json(out, node.get<double>());
  if (!node.is_structured()) {
    out += node.dump();
    return;
  }
  out += node.is_object() ? '{' : '[';
  for (auto member = node.begin(); member != node.end(); ++member) {
    if (member != node.begin()) out += ", ";
    // Keys go out unescaped: they are the decoder's own fixed names, never bytes from a trace.
    if (node.is_object()) out.append("\"").append(member.key()).append("\": ");
    append_node(out, *member);
  }
  out += node.is_object() ? '}' : ']';
}

template <typename Show>
std::string listed(const Json& items, Show show_item) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text.append(i ? ", " : "").append(show_item(items[i], i));
  return text;
}

// Plain values are shown as JSON. An object is told by its key, and one with none of the keys
// tested first must be an array.
std::string show(const Json& value) {
  if (!value.is_object()) {
    std::string text;
    append_node(text, value);
    return text;
  }
  if (value.contains("cut")) return show(value["cut"]) + "...";
  if (value.contains("object")) return fmt::format("{}#{}", text_of(value["object"]), show(value["handle"]));
  if (value.contains("resource")) return fmt::format("resource({})", show(value["resource"]));
  if (value.contains("array_size")) return fmt::format("array({})", show(value["array_size"]));
  if (value.contains("tag")) return value["tag"] == 0 ? "?" : "&";
  const auto show_pair = [](const Json& pair, size_t i) {
    // A key equal to its position is left out, as in a PHP list: the pairs [0, 7], [1, 8] and [5,
    // 9] give [7, 8, 5 => 9].
    return pair[0] == i ? show(pair[1]) : show(pair[0]) + " => " + show(pair[1]);
  };
  return "[" + listed(value["array"], show_pair) + "]";
}

std::string file_name(const Json& path) {
  // Without a slash, rfind gives npos, which plus 1 is 0, so the whole path is kept.
  return text_of(path).substr(text_of(path).rfind('/') + 1);
}

std::string show_call(const Json& record) {
  const Json& function = record["function"];
  const Json& scope = function["class"];
  return fmt::format("{}{}({})",
                     scope.is_null() ? "" : text_of(scope["name"]) + (record.contains("this") ? "->" : "::"),
                     text_of(function["name"]),
                     listed(record["arguments"], [](const Json& value, size_t) { return show(value); }));
}

// Empty for a record that gets no line.
std::string headline(const Json& record) {
  if (record.contains("function")) return show_call(record);
  if (record.contains("script")) return file_name(record["script"]);
  if (record.contains("output")) return "output " + show(record["output"]);
  if (record.contains("header")) {
    return (record["operation"] == 2 ? "remove header " : "header ") + show(record["header"]);
  }
  if (record.contains("status")) return "send headers, status " + show(record["status"]);
  if (record.contains("message")) return "error " + show(record["message"]);
  if (record.contains("number")) return "event " + show(record["name"]);
  return {};
}

class Tree {
 public:
  void add(const Json& record) {
    // Counts the records without a line too, because a link is the index of a record, not of a
    // line.
    const size_t index = records_++;
    if (record.contains("link")) return close(record);
    std::string text = headline(record);
    if (text.empty()) return;
    // The depth is taken before this call is opened, so a call stands level with its siblings and
    // what happens in it one step deeper.
    Line& line = lines_.emplace_back(Line{open_.size(), one_short_line(std::move(text)), {}});
    if (record.contains("file")) {
      line.note = one_short_line(fmt::format("{}:{}", file_name(record["file"]), show(record["line"])));
    }
    if (record.contains("function") || record.contains("script")) {
      // Keeps the line's index, since lines_ may move its elements as it grows. A time of 0 stands
      // for a record without one.
      open_[index] = {lines_.size() - 1, record.value("time_ns", uint64_t{0})};
    }
  }

  std::string text() const {
    std::string out;
    for (const Line& line : lines_) {
      // Pads an empty string to the indent: 10 spaces at depth 3, and 84 at most.
      out += fmt::format("\n{:{}}{}", "", 4 + 2 * std::min(line.depth, kMaxIndent), line.text);
      if (!line.note.empty()) out += fmt::format("  ({})", line.note);
    }
    return out;
  }

 private:
  struct Line {
    size_t depth;
    std::string text;
    std::string note;
  };

  struct Call {
    size_t line;
    uint64_t time_ns;
  };

  void close(const Json& record) {
    const auto call = open_.extract(record["link"].get<size_t>());
    // The end of a write links to a record that add does not put in open_.
    if (!call) return;
    Line& line = lines_[call.mapped().line];
    const bool threw = text_of(record["type"]).ends_with("EXCEPTION");
    if (record.contains("value"))
      line.text += (threw ? " threw " : " = ") + one_short_line(show(record["value"]));
    if (call.mapped().time_ns == 0 || !record.contains("time_ns")) return;
    // Cannot wrap, because the decoder refuses times that run backwards. 2,500,000 ns are shown as
    // 2.500 ms.
    const uint64_t took = record["time_ns"].get<uint64_t>() - call.mapped().time_ns;
    line.note += fmt::format("{}{:.3f} ms", line.note.empty() ? "" : ", ", took / 1e6);
  }

  std::vector<Line> lines_;
  // By the index of the call's record.
  std::map<size_t, Call> open_;
  size_t records_ = 0;
};

}  // namespace

std::string trace_as_json(const UploadedTrace& trace) {
  std::string out;
  // The first record brings the opening bracket; a trace that decodes has at least one.
  trace.decode([&](const Json& record) { append_node(out.append(out.empty() ? "[" : ", "), record); });
  return out + ']';
}

std::string trace_as_tree(const UploadedTrace& trace) {
  Tree tree;
  trace.decode([&](const Json& record) { tree.add(record); });
  return tree.text();
}

}  // namespace standin
