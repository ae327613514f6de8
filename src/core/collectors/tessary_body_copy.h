// The first 16 MiB of a request or response body, kept outside the script's memory limit.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/php/engine_memory.h"
#include "ycommon/yutils.h"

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
  // client got is unknown, so nothing after it would continue the copy. A write longer than what is left to
  // copy must still end in readable memory: a server that counts such a write as sent (the built-in one does)
  // sent only the part of it that the kernel took, which may be less than the copy would take.
  void append_output(std::string_view data) {
    if (cut_) return;
    const size_t wanted = std::min(data.size(), kMaxSize - bytes_.size());
    if (readable_size(data.substr(0, wanted)) < wanted ||
        (wanted < data.size() && !YUtils::end_readable(data.data(), data.size()))) {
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
