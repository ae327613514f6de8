/*
 * Covers number parsing, base64 encoding and the two functions that probe whether memory can be
 * read. The memory test lays out pages with different protection and calls both functions with
 * ranges that cross their borders.
 */
#include "ycommon/yutils.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

TEST(Utils, ToLong) {
  // Leading blanks are allowed, trailing characters are not: they clear ok but keep the number
  // read so far. A value out of range is clamped to the nearest limit.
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
    // Starting from the opposite of the expected value shows that to_long() writes ok in each
    // case.
    bool ok = !c.ok;
    EXPECT_EQ(YUtils::to_long(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST(Utils, Base64IsPaddedAndTakesAnyByte) {
  EXPECT_EQ(YUtils::base64Encode(""), "");
  // The length is explicit because the text contains a NUL. Three bytes give /wD+, and the one
  // left over gives two digits and two padding signs.
  EXPECT_EQ(YUtils::base64Encode(std::string_view("\xff\0\xfe\xfb", 4)), "/wD++w==");
}

// Three pages, of which the third may not be read, and a fourth that is not mapped at all.
TEST(Utils, ReadableSizeStopsAtTheFirstPageThatCannotBeRead) {
  const size_t page = ::sysconf(_SC_PAGESIZE);
  char* pages = static_cast<char*>(
      ::mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(::mprotect(pages + 2 * page, page, PROT_NONE), 0);
  ASSERT_EQ(::munmap(pages + 3 * page, page), 0);
  // From page - 1, the readable bytes run up to 2 * page, which makes page + 1 however large the
  // size is. With SIZE_MAX, adding the size to the address would wrap around.
  const struct {
    size_t offset;
    size_t size;
    size_t readable;
  } cases[] = {
      {100, 200, 200},
      {100, 2 * page - 100, 2 * page - 100},
      {100, 2 * page, 2 * page - 100},
      {page - 1, size_t{1} << 60, page + 1},
      {2 * page - 1, 2, 1},
      {2 * page + 1, 10, 10},  // within one page: taken as the engine hands it
      {2 * page + 1, page, 0},
      {3 * page - 1, page, 0},
      {0, SIZE_MAX, 2 * page},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(YUtils::readable_size(pages + c.offset, c.size), c.readable) << c.offset << " " << c.size;
  }
  // Here the last byte decides: from 100, a size of 2 * page - 100 ends on the last readable byte,
  // and one more reaches the protected page. A range within one page gets no exception, and an
  // empty one passes.
  const struct {
    size_t offset;
    size_t size;
    bool readable;
  } ends[] = {
      {100, 0, true},           {100, 2 * page - 100, true}, {100, 2 * page - 99, false},
      {0, 4 * page, false},     {0, size_t{1} << 60, false}, {0, SIZE_MAX, false},
      {2 * page + 1, 1, false},
  };
  for (const auto& c : ends) {
    EXPECT_EQ(YUtils::end_readable(pages + c.offset, c.size), c.readable) << c.offset << " " << c.size;
  }
  ::munmap(pages, 3 * page);
}

}  // namespace
