// The process-wide logger and its file sink.
//
// Any thread may log. Sinks are added, and the logger is destroyed, only while no other thread runs.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// YLOG(Warning, "Failed to open {}", path). The arguments of a suppressed message are not evaluated.
#define YLOG(level, ...)                                                                  \
  do {                                                                                    \
    if (YLogger::enabled(YLogger::Level::level)) [[unlikely]] {                           \
      YLogger::instance().printf(YLogger::Level::level, __FILE__, __LINE__, __VA_ARGS__); \
    }                                                                                     \
  } while (false)

class YLogger {
 public:
  enum class Level : int8_t { Always = -1, Error, Warning, Info, Debug, Verbose, Trace };

  class Sink {
   public:
    virtual ~Sink() = default;
    virtual bool valid() const { return true; }
    virtual void print(Level level, const char* file, int line, std::string_view message) const = 0;
  };

  // Appends each message with a single write, so that threads and processes can share the file.
  class FileSink final : public Sink {
   public:
    explicit FileSink(const char* path);
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    ~FileSink() override;

    bool valid() const override { return fd_ >= 0; }
    void print(Level level, const char* file, int line, std::string_view message) const override;

   private:
    int fd_;
  };

  static YLogger& instance();
  static void destroyInstance();

  static bool enabled(Level level) { return level <= threshold_; }

  // The sink receives the messages of `level` and of lower numbers. One that is not valid is dropped.
  void addSink(std::unique_ptr<Sink> sink, Level level);

  template <typename... Args>
  [[gnu::cold]] void printf(Level level, const char* file, int line, fmt::format_string<Args...> format,
                            Args&&... args) const {
    vprintf(level, file, line, format, fmt::make_format_args(args...));
  }

  void println(Level level, const char* file, int line, std::string_view message) const;

 private:
  struct Output {
    std::unique_ptr<Sink> sink;
    Level level;
  };

  static constexpr auto kSilent = static_cast<Level>(INT8_MIN);

  void vprintf(Level level, const char* file, int line, fmt::string_view format, fmt::format_args args) const;

  static inline Level threshold_ = kSilent;
  std::vector<Output> outputs_;
};
