#include "standin/describe.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "orvane/rpc/codetrace/v1/codetrace.pb.h"
#include "orvane/rpc/lumo/v1/lumo.pb.h"
#include "orvane/rpc/monitor/v1/monitor.pb.h"
#include "orvane/rpc/php/v1/php.pb.h"
#include "standin/json.h"

namespace standin {
namespace {

namespace codetrace = orvane::rpc::codetrace::v1;
namespace lumo = orvane::rpc::lumo::v1;
namespace monitor = orvane::rpc::monitor::v1;
namespace php = orvane::rpc::php::v1;
using google::protobuf::Message;

constexpr size_t kMaxLength = 200;

std::string place(const php::SourceLocation& location) {
  return fmt::format("{}:{}", location.file(), location.line());
}

double milliseconds(const google::protobuf::Duration& duration) {
  return duration.seconds() * 1e3 + duration.nanos() / 1e6;
}

std::string error_text(const php::Error& error) {
  return fmt::format("{} at {}: {}", error.type().name(), place(error.location()), error.message());
}

std::string list_text(const php::YentArray& array);

std::string value_text(const php::YVal& value) {
  switch (value.value_case()) {
    case php::YVal::kNullValue:
      return "null";
    case php::YVal::kBoolValue:
      return fmt::to_string(value.bool_value());
    case php::YVal::kIntValue:
      return fmt::to_string(value.int_value());
    case php::YVal::kDoubleValue:
      return fmt::to_string(value.double_value());
    case php::YVal::kStringValue:
      return fmt::format("'{}'", value.string_value());
    case php::YVal::kArrayValue:
      return fmt::format("[{}]", list_text(value.array_value()));
    case php::YVal::kJsonValue:
      return value.json_value();
    default:
      return "?";
  }
}

std::string list_text(const php::YentArray& array) {
  std::string text;
  for (const php::YentArrayElement& element : array.elements()) {
    if (text.size() > kMaxLength) break;
    if (!text.empty()) text += ", ";
    if (element.has_name()) text += fmt::format("'{}' => ", element.name());
    text += value_text(element.value());
  }
  return text;
}

std::string call_text(const php::Function& function) {
  return fmt::format("{}({})", function.name(), list_text(function.arguments()));
}

// What is printed for people ends up in logs.
std::string without_token(std::string url) {
  constexpr std::string_view kParameter = "lumotok=";
  for (size_t at = 0; (at = url.find(kParameter, at)) != std::string::npos;) {
    at += kParameter.size();
    url.replace(at, url.find('&', at) - at, "...");
  }
  return url;
}

std::string request_started(const php::RequestStartRequest&) {
  return "request started";
}

std::string request_ended(const php::RequestEndRequest&) {
  return "request ended";
}

std::string php_event(const php::NotifyRequest& event) {
  if (event.has_rinit_data()) {
    const php::Request& request = event.rinit_data().request();
    return fmt::format("{} {}", request.method(), without_token(request.url()));
  }
  if (event.has_rshutdown_data()) {
    const php::RShutdownData& data = event.rshutdown_data();
    return fmt::format("status {} in {:.1f} ms, peak memory {} KiB", data.response().status(),
                       milliseconds(data.duration()), data.memory().peak() / 1024);
  }
  if (event.error_data().has_error()) return error_text(event.error_data().error());
  if (event.error_data().has_exception()) {
    const php::Exception& thrown = event.error_data().exception();
    return fmt::format("{} at {}: {}", thrown.class_name(), place(thrown.location()), thrown.message());
  }
  if (event.has_job_scheduled()) {
    const php::JobInfo& job = event.job_scheduled().job();
    return fmt::format("job {} scheduled on queue {}", job.job_id(), job.queue_id());
  }
  return {};
}

std::string what_fired(const monitor::NotifyRequest& event) {
  switch (event.data_case()) {
    case monitor::NotifyRequest::kFunctionError: {
      const php::Function& function = event.function_error().function();
      return fmt::format("{} returned false at {}", call_text(function), place(function.location()));
    }
    case monitor::NotifyRequest::kSlowFunctionExec: {
      const monitor::SlowFunctionExec& slow = event.slow_function_exec();
      return fmt::format("{} took {:.1f} ms at {}", call_text(slow.function()), milliseconds(slow.duration()),
                         place(slow.function().location()));
    }
    case monitor::NotifyRequest::kPhpError:
      return error_text(event.php_error().error());
    case monitor::NotifyRequest::kSlowRequest:
      return fmt::format("the request took {:.1f} ms", milliseconds(event.slow_request().duration()));
    case monitor::NotifyRequest::kHighMemoryUsage:
      return fmt::format("peak memory {} KiB", event.high_memory_usage().peak() / 1024);
    default:
      const monitor::Custom& custom = event.custom();
      return fmt::format("{}: {}{}", custom.type(), custom.text(),
                         custom.has_user_data() ? " " + value_text(custom.user_data()) : "");
  }
}

std::string monitor_event(const monitor::NotifyRequest& event) {
  return fmt::format("[{}] {}", event.rule_name(), what_fired(event));
}

std::string trace_notice(const codetrace::NotifyRequest& notice) {
  constexpr uint32_t kTruncated = 4;
  if (notice.header().flags() & kTruncated) return "code trace follows, truncated";
  if (notice.has_header()) return "code trace follows";
  constexpr std::array kAskers = {"nobody", "a user", "a rule", "the request"};
  const uint32_t reason = notice.request().reason();
  return reason < kAskers.size() ? fmt::format("code trace asked for by {}", kAskers[reason]) : "";
}

std::string trace_upload(const codetrace::UploadRequest& upload) {
  return fmt::format("{} bytes of {}", upload.size(), upload.has_add_data() ? "names" : "records");
}

std::string function_report(const lumo::Functions& report) {
  const auto own_ms = [](const lumo::Function& function) {
    return milliseconds(function.stats().exclusive_duration());
  };
  std::vector<lumo::Function> slowest(std::min(report.functions_size(), 3));
  std::ranges::partial_sort_copy(report.functions(), slowest, std::greater(), own_ms, own_ms);
  std::string text = fmt::format("{} functions called; most time in", report.functions_size());
  for (const lumo::Function& function : slowest) {
    text += fmt::format(" {} ({}x, {:.1f} ms)", function.full_name(), function.stats().call_count(),
                        own_ms(function));
  }
  return text;
}

std::string sql_report(const lumo::SqlQueries& report) {
  std::string text;
  for (const lumo::SqlQuery& query : report.queries()) {
    if (text.size() > kMaxLength) break;
    text += text.empty() ? fmt::format("SQL ({}): ", report.queries_size()) : "; ";
    text += query.text().empty() ? lumo::SqlQuery::Type_Name(query.type()) : query.text();
    if (query.has_error()) text += " (failed)";
  }
  return text;
}

std::string inspector_data(const lumo::NotifyRequest& event) {
  if (event.has_functions()) return function_report(event.functions());
  if (event.has_sql_queries()) return sql_report(event.sql_queries());
  if (!event.has_storage()) return {};
  std::string text = fmt::format("plugin {}:", event.storage().plugin_name());
  for (const lumo::StorageData& data : event.storage().data()) {
    text += fmt::format(" {} [{}]", data.key(), fmt::join(data.rows(), ", "));
  }
  return text;
}

template <typename T>
std::string if_type_matches(std::string (*describer)(const T&), const Message& message) {
  const T* typed = google::protobuf::DynamicCastToGenerated<T>(&message);
  return typed ? describer(*typed) : std::string();
}

template <auto kDescriber>
std::string by(const Message& message) {
  return if_type_matches(kDescriber, message);
}

// Each takes its own message class, and may answer with nothing to leave a message to the fallback.
constexpr std::string (*kDescribers[])(const Message&) = {
    by<request_started>, by<request_ended>, by<php_event>,      by<monitor_event>,
    by<trace_notice>,    by<trace_upload>,  by<inspector_data>,
};

std::string fallback(const Notification& notification) {
  std::string text(notification.method.substr(notification.method.rfind('.') + 1));
  text += ' ';
  append_json(text, notification.message);
  return text;
}

}  // namespace

std::string one_short_line(std::string text) {
  if (text.size() > kMaxLength) {
    size_t cut = kMaxLength;
    while (cut > 0 && (text[cut] & 0xc0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  for (char& c : text) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

std::string describe(const Notification& notification) {
  for (const auto describer : kDescribers) {
    if (std::string text = describer(notification.message); !text.empty())
      return one_short_line(std::move(text));
  }
  return one_short_line(fallback(notification));
}

}  // namespace standin
