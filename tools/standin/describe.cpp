#include "standin/describe.h"

#include <fmt/format.h>

#include "orvane/rpc/php/v1/php.pb.h"
#include "standin/json.h"

namespace standin {
namespace {

namespace php = orvane::rpc::php::v1;
using google::protobuf::Message;

constexpr size_t kMaxLength = 200;

std::string place(const php::SourceLocation& location) {
  return fmt::format("{}:{}", location.file(), location.line());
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
    return fmt::format("{} {}", request.method(), request.url());
  }
  if (event.has_rshutdown_data()) {
    const php::RShutdownData& data = event.rshutdown_data();
    return fmt::format("status {} in {:.1f} ms, peak memory {} KiB", data.response().status(),
                       data.duration().seconds() * 1e3 + data.duration().nanos() / 1e6,
                       data.memory().peak() / 1024);
  }
  if (event.error_data().has_error()) {
    const php::Error& error = event.error_data().error();
    return fmt::format("{} at {}: {}", error.type().name(), place(error.location()), error.message());
  }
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
    by<request_started>,
    by<request_ended>,
    by<php_event>,
};

std::string fallback(const Notification& notification) {
  std::string text(notification.method.substr(notification.method.rfind('.') + 1));
  text += ' ';
  append_json(text, notification.message);
  return text;
}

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

}  // namespace

std::string describe(const Notification& notification) {
  for (const auto describer : kDescribers) {
    if (std::string text = describer(notification.message); !text.empty())
      return one_short_line(std::move(text));
  }
  return one_short_line(fallback(notification));
}

}  // namespace standin
