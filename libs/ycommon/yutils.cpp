#include "ycommon/yutils.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <system_error>

namespace YUtils {

int get_pid() {
  return ::getpid();
}

std::string getHostname() {
  std::array<char, HOST_NAME_MAX + 1> name{};
  return ::gethostname(name.data(), HOST_NAME_MAX) == 0 ? name.data() : "";
}

std::string strerror(int error) {
  return std::generic_category().message(error);
}

std::string base64Encode(std::string_view data) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_encoded_len(data.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(data.data()),
                    data.size(), kVariant);
  text.pop_back();  // libsodium's terminator
  return text;
}

int64_t to_long(std::string_view text, bool* ok) {
  text.remove_prefix(std::min(text.find_first_not_of(kWhitespace), text.size()));
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);

  int64_t value = 0;
  bool whole = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9') {
      whole = false;
      break;
    }
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, negative ? '0' - c : c - '0', &value)) {
      value = negative ? INT64_MIN : INT64_MAX;
      whole = false;
      break;
    }
  }
  if (ok) *ok = whole;
  return value;
}

std::string to_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = to_lower(c);
  return lower;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return to_lower(x) == to_lower(y); });
}

std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

}  // namespace YUtils
