/*
 * Copies the body through a callback on server writes, and stops for good once the script has
 * finished the response or a write finds the copy unwanted. Both callbacks hold `this`, so the
 * collector must stay alive for as long as they can be called.
 */
#include "core/collectors/tessary_response_body.h"

#include "core/collectors/tessary_response_headers.h"
#include "core/hooks/tessary_exec_handler.h"
#include "core/hooks/tessary_sapi_handler.h"
#include "ycommon/ylogger.h"
#include "ycommon/yutils.h"

namespace Tessary {

ResponseBody::ResponseBody(SapiHandler& sapi, ExecHandler& calls) {
  // Only what the server took is the client's.
  sapi.onSapiWriteEnd([this, &sapi](std::string_view data) {
    if (finished_ || sapi.is_sending_headers() || dropped_) return;
    if (is_wanted()) {
      body_.append_output(data);
    } else {
      // Frees what was copied at once; the flag then keeps is_wanted() false even if the setting
      // comes back on.
      body_ = {};
      dropped_ = true;
    }
  });
  calls.onLeaveInternalFunction("fastcgi_finish_request", [this](PhpFrame& frame, PhpFunction&) {
    finished_ |= frame.return_value() != nullptr;
  });
  YLOG(Debug, "Started Tessary output handler");
}

void ResponseBody::to_protobuf(pb::Response& response, const ResponseHeaders* headers) const {
  if (!is_wanted() || body_.bytes().empty()) return;
  pb::ResponseBody& message = *response.mutable_body();
  message.set_body(YUtils::base64Encode(body_.bytes()));
  if (!headers) return;

  if (const auto type = headers->get_value("content-type")) message.set_content_type(std::string(*type));
  bool is_number = false;
  const int64_t length = YUtils::to_long(headers->get_value("content-length").value_or(""), &is_number);
  // A length that is no number or does not fit 32 bits, such as 5000000000, is left unset rather
  // than wrapped.
  if (is_number && std::in_range<uint32_t>(length)) message.set_content_length(length);
}

}  // namespace Tessary
