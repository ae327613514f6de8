// The first 16 MiB of a request or response body, kept outside the script's memory limit.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/php/engine_memory.h"

namespace Tessary {

class BodyCopy {
 public:
  void append(std::string_view data) {
    if (cut_) return;
    const size_t room = kMaxSize - bytes_.size();
    cut_ = data.size() > room;
    bytes_.append(data.substr(0, room));
  }

  // For output that the engine hands the SAPI, whose length the engine may have got wrong, running past the
  // end of its memory; the server's write(2) survives that. Such a write ends the copy: how much of it the
  // client got is unknown, so nothing after it would continue the copy.
  void append_output(std::string_view data) {
    if (cut_) return;
    const size_t wanted = std::min(data.size(), kMaxSize - bytes_.size());
    if (readable_size(data.substr(0, wanted)) < wanted) {
      cut_ = true;
      return;
    }
    append(data);
  }

  const std::string& bytes() const { return bytes_; }
  bool is_cut() const { return cut_; }

 private:
  static constexpr size_t kMaxSize = size_t{16} << 20;

  std::string bytes_;
  bool cut_ = false;
};

}  // namespace Tessary
