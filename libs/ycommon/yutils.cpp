#include "ycommon/yutils.h"

#include <sodium.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <system_error>
#include <utility>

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

size_t readable_size(const char* data, size_t size) {
  static const uintptr_t kPage = ::sysconf(_SC_PAGESIZE);
  const auto start = reinterpret_cast<uintptr_t>(data);
  size = std::min<size_t>(size, UINTPTR_MAX - start);
  const uintptr_t end = start + size;
  uintptr_t next = (start & ~(kPage - 1)) + kPage;
  if (end <= next) return size;

  // The system reads one byte of each page for us, and stops at the first that it cannot read, where we
  // would fault. A page can be read whole or not at all.
  std::array<iovec, 1024> probes;
  std::array<char, probes.size()> sink;
  for (uintptr_t probe = start; probe < end;) {
    size_t count = 0;
    for (; count < probes.size() && probe < end; ++count, probe = std::exchange(next, next + kPage)) {
      probes[count] = {reinterpret_cast<void*>(probe), 1};
    }
    iovec into{sink.data(), count};
    const ssize_t read = ::process_vm_readv(::getpid(), &into, 1, probes.data(), count, 0);
    if (read < 0 && errno != EFAULT) return size;
    if (static_cast<size_t>(std::max<ssize_t>(read, 0)) < count) {
      return reinterpret_cast<uintptr_t>(probes[std::max<ssize_t>(read, 0)].iov_base) - start;
    }
  }
  return size;
}

bool end_readable(const char* data, size_t size) {
  const auto start = reinterpret_cast<uintptr_t>(data);
  if (size == 0) return true;
  if (size - 1 > UINTPTR_MAX - start) return false;
  char sink;
  iovec into{&sink, 1};
  iovec probe{reinterpret_cast<void*>(start + size - 1), 1};
  return ::process_vm_readv(::getpid(), &into, 1, &probe, 1, 0) == 1 || errno != EFAULT;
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
