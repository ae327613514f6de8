// The first 16 MiB of a request or response body, kept outside the script's memory limit.
#pragma once

#include <string>
#include <string_view>

namespace Tessary {

class BodyCopy {
 public:
  void append(std::string_view data) {
    const size_t room = kMaxSize - bytes_.size();
    cut_ |= data.size() > room;
    bytes_.append(data.substr(0, room));
  }

  const std::string& bytes() const { return bytes_; }
  bool is_cut() const { return cut_; }

 private:
  static constexpr size_t kMaxSize = size_t{16} << 20;

  std::string bytes_;
  bool cut_ = false;
};

}  // namespace Tessary
