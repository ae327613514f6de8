/*
 * Formats a message once and hands it to each sink whose level admits it. The static threshold_ is
 * the highest level among the sinks added, so YLOG can drop a message that no sink wants with one
 * comparison, before its arguments are evaluated.
 */
#include "ycommon/ylogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "ycommon/yutils.h"

namespace {

// Never destroyed at exit, because a thread may still be logging then.
union Storage {
  // Being constexpr, it lets the logger be set up before dynamic initialisers run.
  constexpr Storage() : logger() {}
  ~Storage() {}
  YLogger logger;
} storage;

std::string_view level_name(YLogger::Level level) {
  static constexpr std::array kNames = {"ALWAYS", "ERROR", "WARNING", "INFO", "DEBUG", "VERBOSE", "TRACE"};
  // Levels start at -1, so Always becomes index 0 and Trace, which is 5, becomes 6.
  return kNames.at(static_cast<int>(level) + 1);
}

// The C library's calendar functions take a lock, which a fork could leave held.
std::string utc_now() {
  using namespace std::chrono;
  const auto now = floor<microseconds>(system_clock::now());
  const auto midnight = floor<days>(now);
  const year_month_day date(midnight);
  const hh_mm_ss time(now - midnight);
  return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count(),
                     time.subseconds().count());
}

}  // namespace

// With O_NONBLOCK, a FIFO that has no reader fails at once instead of waiting, and addSink then
// drops the sink.
YLogger::FileSink::FileSink(const char* path)
    : fd_(::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666)) {}

YLogger::FileSink::~FileSink() {
  if (valid()) ::close(fd_);
}

void YLogger::FileSink::print(Level level, const char* file, int line, std::string_view message) const {
  const std::string_view path = file;
  const std::string text = fmt::format("{} [{}] {} {}:{}: {}\n", utc_now(), YUtils::get_pid(),
                                       level_name(level), path.substr(path.rfind('/') + 1), line, message);
  // Only an interrupted write is repeated. After any other error, such as a full pipe, the message
  // is given up rather than hold up the caller.
  while (::write(fd_, text.data(), text.size()) < 0 && errno == EINTR) {
  }
}

YLogger& YLogger::instance() {
  return storage.logger;
}

void YLogger::destroyInstance() {
  // kSilent lies below even Always, so YLOG passes nothing on until addSink raises the threshold
  // again.
  threshold_ = kSilent;
  storage.logger = YLogger();
}

void YLogger::addSink(std::unique_ptr<Sink> sink, Level level) {
  if (!sink->valid()) return;
  outputs_.push_back({std::move(sink), level});
  threshold_ = std::max(threshold_, level);
}

void YLogger::println(Level level, const char* file, int line, std::string_view message) const {
  // Lets a caller log a failure and still read its errno afterwards, whatever the sinks do.
  const int saved_errno = errno;
  for (const Output& output : outputs_) {
    if (level <= output.level) output.sink->print(level, file, line, message);
  }
  errno = saved_errno;
}

void YLogger::vprintf(Level level, const char* file, int line, fmt::string_view format,
                      fmt::format_args args) const {
  try {
    println(level, file, line, fmt::vformat(format, args));
  } catch (const fmt::format_error& error) {
    // A formatter can still throw at run time, so the reason is logged in place of the message.
    println(level, file, line, fmt::format("Failed to format message: {}", error.what()));
  }
}
