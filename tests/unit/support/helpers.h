// What the tests of several folders need: waiting, folders, child processes, the log.
#pragma once

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "ycommon/ylogger.h"
#include "ycommon/ytime.h"

namespace support {

using namespace std::chrono_literals;

template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = YTime::monotonicClock() + 20s;
  while (!condition()) {
    if (YTime::monotonicClock() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

inline std::string read_file(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

inline void write_file(const std::string& path, std::string_view text) {
  std::ofstream(path) << text;
}

class TempDir {
 public:
  TempDir() { EXPECT_NE(mkdtemp(path_.data()), nullptr); }
  ~TempDir() { std::filesystem::remove_all(path_); }

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return fmt::format("{}/{}", path_, name); }

 private:
  std::string path_ = testing::TempDir() + "orvane-XXXXXX";
};

// Runs `body` in a forked process, which is killed if it outlives this object.
class Child {
 public:
  template <typename Body>
  explicit Child(Body body) {
    fflush(nullptr);
    pid_ = fork();
    if (pid_ != 0) return;
    body();
    fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  ~Child() { end(SIGKILL); }

  // The wait status: 0 when the body ran to its end with every expectation met.
  int wait(int options = 0) {
    int status = -1;
    if (pid_ > 0) waitpid(pid_, &status, options);
    if (!WIFSTOPPED(status)) pid_ = 0;
    return status;
  }

  int end(int signal) {
    if (pid_ > 0) kill(pid_, signal);
    return wait();
  }

 private:
  pid_t pid_;
};

// Collects the log, down to a level, while it lives. Threads that log must end before it does.
class Log {
 public:
  explicit Log(YLogger::Level lowest = YLogger::Level::Info) {
    YLogger::instance().addSink(std::make_unique<Sink>(*this), lowest);
  }
  ~Log() { YLogger::destroyInstance(); }

  // The messages that begin with `start`, of any level or of one.
  size_t count(std::string_view start) const {
    const std::lock_guard lock(mutex_);
    return std::ranges::count_if(lines_, [&](const Line& line) { return line.text.starts_with(start); });
  }
  size_t count(std::string_view start, YLogger::Level level) const {
    const std::lock_guard lock(mutex_);
    return std::ranges::count_if(
        lines_, [&](const Line& line) { return line.level == level && line.text.starts_with(start); });
  }

 private:
  struct Line {
    YLogger::Level level;
    std::string text;
  };

  struct Sink : YLogger::Sink {
    explicit Sink(Log& log) : log(log) {}
    void print(YLogger::Level level, const char*, int, std::string_view message) const override {
      const std::lock_guard lock(log.mutex_);
      log.lines_.push_back({level, std::string(message)});
    }
    Log& log;
  };

  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace support
