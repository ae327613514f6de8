#include "core/collectors/tessary_raw_post_data.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/php/engine.h"
#include "core/php/tessary_guard.h"
#include "ycommon/ylogger.h"
#include "ycommon/yutils.h"

namespace Tessary {

namespace {

using Chunk = std::array<char, 16384>;

}  // namespace

// Takes a body that PHP has not read yet from the web server, and hands it to PHP again in the server's
// place. Reading php://input would leave nothing for request_parse_body(), which goes to the server itself.
class RawPostData::Replay {
 public:
  explicit Replay(BodyCopy& copy) {
    Chunk chunk;
    while (!SG(post_read) && !copy.is_cut()) {
      const std::string_view piece(chunk.data(), sapi_read_post_block(chunk.data(), chunk.size()));
      copy.append(piece);
      taken_.append(piece);
    }
    unread_ = taken_;
    SG(read_post_bytes) -= std::ssize(unread_);
    complete_ = std::exchange(SG(post_read), 0);
    current_ = this;
    sapi_module.read_post = read_post;
  }

  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  // PHP goes on to drain the request, and must not wait for bytes that we took.
  ~Replay() {
    sapi_module.read_post = server_read_post_;
    SG(read_post_bytes) += std::ssize(unread_);
    if (complete_) SG(post_read) = 1;
  }

 private:
  static size_t read_post(char* buffer, size_t size) {
    Replay& self = *current_;
    const size_t given = self.unread_.copy(buffer, size);
    self.unread_.remove_prefix(given);
    if (given == size || self.complete_) return given;

    // A short read would mean the end. The server works out what is left from PHP's count.
    SG(read_post_bytes) += static_cast<int64_t>(given);
    const size_t fresh = self.server_read_post_(buffer + given, size - given);
    SG(read_post_bytes) -= static_cast<int64_t>(given);
    return given + fresh;
  }

  static inline Replay* current_ = nullptr;

  const decltype(sapi_module.read_post) server_read_post_ = sapi_module.read_post;
  std::string taken_;
  std::string_view unread_;
  bool complete_ = false;
};

RawPostData::RawPostData() {
  if (SG(request_info).request_body || SG(post_read) || !sapi_module.read_post) {
    copy_input_stream();
  } else {
    replay_ = std::make_unique<Replay>(body_);
  }
}

RawPostData::~RawPostData() = default;

void RawPostData::copy_input_stream() {
  bool opened = false;
  guarded([&] {
    php_stream* input = php_stream_open_wrapper("php://input", "r", REPORT_ERRORS, nullptr);
    opened = input != nullptr;
    if (!input) return;
    Chunk chunk;
    while (!body_.is_cut()) {
      const ssize_t size = php_stream_read(input, chunk.data(), chunk.size());
      if (size <= 0) break;
      body_.append({chunk.data(), static_cast<size_t>(size)});
    }
    php_stream_close(input);
  });
  if (!opened) YLOG(Error, "Failed to open php://input stream");
}

void RawPostData::to_protobuf(orvane::rpc::php::v1::PostData& message) const {
  const sapi_request_info& request = SG(request_info);
  if (request.content_type) message.set_content_type(request.content_type);
  message.set_content_length(std::clamp<zend_long>(request.content_length, 0, UINT32_MAX));
  if (body_.bytes().empty()) return;
  message.set_body(body_.is_cut() ? body_.bytes() + "...cut..." : YUtils::base64Encode(body_.bytes()));
}

}  // namespace Tessary
