/*
 * Parses small documents and reads them through accessors that return a fallback or an empty value
 * instead of failing.
 */
#include "yjson/yjson.h"

#include <gtest/gtest.h>

namespace {

TEST(Json, IntegersThatDoNotFitGiveTheFallback) {
  // 7.0 counts as an integer, while 7.5 does not. 18446744073709551615 is 2^64 - 1, beyond
  // int64_t, and the string "7" is not converted.
  const auto document =
      YJson::Document::fromJson(R"([7, -7, 7.0, 7.5, 1e30, 18446744073709551615, "7", null])");
  std::vector<int64_t> numbers;
  document.array().for_each([&](YJson::Value value) { numbers.push_back(value.to_int(99)); });
  EXPECT_EQ(numbers, (std::vector<int64_t>{7, -7, 7, 99, 99, 99, 99, 99}));
}

TEST(Json, MissingAndMistypedValuesReadAsEmpty) {
  const auto document = YJson::Document::fromJson(R"([{"name": "a"}, 1])");
  EXPECT_EQ(document.array().at(0).to_object().value("name").to_string(), "a");
  EXPECT_EQ(document.array().at(1).to_object().value("name").to_string("none"), "none");
  EXPECT_TRUE(document.array().at(2).to_array().is_empty());
  EXPECT_FALSE(YJson::Document::fromJson("[1,").is_valid());
}

TEST(Json, DeepNestingIsSafe) {
  // Recursion with a stack frame per level could exhaust the stack at this depth, in parsing or in
  // destruction.
  EXPECT_TRUE(YJson::Document::fromJson(std::string(500000, '[') + std::string(500000, ']')).is_array());
}

}  // namespace
