// The first 16 MiB of a request or response body, kept outside the script's memory limit.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "ycommon/yutils.h"

namespace Tessary {

class BodyCopy {
 public:
  // The engine may hand the SAPI output whose length it got wrong, past the end of its memory, which the
  // server's write(2) survives. Such a write ends the copy: how much of it the client got is unknown, so
  // nothing after it would continue the copy.
  void append(std::string_view data) {
    if (cut_) return;
    const size_t room = kMaxSize - bytes_.size();
    const size_t wanted = std::min(data.size(), room);
    if (YUtils::readable_size(data.data(), wanted) < wanted) {
      cut_ = true;
      return;
    }
    cut_ = data.size() > room;
    bytes_.append(data.data(), wanted);
  }

  const std::string& bytes() const { return bytes_; }
  bool is_cut() const { return cut_; }

 private:
  static constexpr size_t kMaxSize = size_t{16} << 20;

  std::string bytes_;
  bool cut_ = false;
};

}  // namespace Tessary
