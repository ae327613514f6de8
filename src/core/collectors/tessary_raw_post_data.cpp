#include "core/collectors/tessary_raw_post_data.h"

#include <algorithm>
#include <array>

#include "core/php/engine.h"
#include "core/php/tessary_guard.h"
#include "ycommon/ylogger.h"
#include "ycommon/yutils.h"

namespace Tessary {

RawPostData::RawPostData() {
  bool opened = false;
  guarded([&] {
    php_stream* input = php_stream_open_wrapper("php://input", "r", REPORT_ERRORS, nullptr);
    opened = input != nullptr;
    if (!input) return;
    std::array<char, 16384> chunk;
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
