#include "ycommon/yutils.h"

#include <gtest/gtest.h>

namespace {

TEST(Utils, ToLong) {
  const struct {
    std::string_view text;
    int64_t value;
    bool ok;
  } cases[] = {
      {" 42", 42, true},
      {"+42", 42, true},
      {"42 ", 42, false},
      {"-4x", -4, false},
      {"", 0, false},
      {" -", 0, false},
      {"9223372036854775807", INT64_MAX, true},
      {"9223372036854775808", INT64_MAX, false},
      {"-9223372036854775808", INT64_MIN, true},
      {"-92233720368547758080", INT64_MIN, false},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(YUtils::to_long(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(Utils, Base64IsPaddedAndTakesAnyByte) {
  EXPECT_EQ(YUtils::base64Encode(""), "");
  EXPECT_EQ(YUtils::base64Encode(std::string_view("\xff\0\xfe\xfb", 4)), "/wD++w==");
}

}  // namespace
