/*
 * Writes through the logging macro into a real file and reads the lines back, to check level
 * filtering, formatting errors and concurrent writers. The fixture adds a file sink before each
 * test, then destroys the logger and removes the file.
 */
#include "ycommon/ylogger.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

class LoggerTest : public testing::Test {
 protected:
  void SetUp() override {
    YLogger::instance().addSink(std::make_unique<YLogger::FileSink>(path_.c_str()), YLogger::Level::Info);
  }

  void TearDown() override {
    YLogger::destroyInstance();
    std::filesystem::remove(path_);
  }

  std::vector<std::string> lines() const {
    std::ifstream file(path_);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
  }

  // The process id keeps test processes that run at once apart. A forked child inherits the
  // finished path, so it shares the parent's file.
  const std::string path_ = fmt::format("{}orvane-log-{}", testing::TempDir(), getpid());
};

TEST_F(LoggerTest, SuppressedMessageEvaluatesNothing) {
  int evaluated = 0;
  YLOG(Debug, "hidden {}", ++evaluated);
  YLOG(Info, "shown {}", ++evaluated);
  // The suppressed call left the counter at 0, so the second call logs 1 and not 2.
  EXPECT_THAT(lines(), ElementsAre(EndsWith("shown 1")));
}

TEST_F(LoggerTest, FormatErrorIsLoggedInPlaceOfTheMessage) {
  // The inner braces take the width from the argument -1, so the error arises only when the
  // message is formatted.
  YLOG(Info, "{:{}}", "text", -1);
  EXPECT_THAT(lines(), ElementsAre(HasSubstr("Failed to format message: negative width")));
}

TEST_F(LoggerTest, LinesOfThreadsAndProcessesDoNotInterleave) {
  constexpr size_t kLines = 200;
  constexpr size_t kLength = 10000;
  const auto write = [](char letter) {
    for (size_t i = 0; i < kLines; ++i) YLOG(Info, "{}", std::string(kLength, letter));
  };
  // Forking before the thread starts gives both processes two writers: a and c in the child, b and
  // d in the parent.
  const pid_t child = fork();
  std::thread thread(write, child == 0 ? 'a' : 'b');
  write(child == 0 ? 'c' : 'd');
  thread.join();
  // _exit keeps the child from going on into TearDown, which would remove the file the parent
  // still needs.
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);

  const auto written = lines();
  ASSERT_EQ(written.size(), 4 * kLines);
  for (const std::string& line : written) {
    // The message holds no space, so what follows the last space must be one unbroken run of a
    // single letter.
    ASSERT_EQ(line.substr(line.rfind(' ') + 1), std::string(kLength, line.back()));
  }
}

}  // namespace
