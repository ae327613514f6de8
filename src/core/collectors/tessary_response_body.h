// The response body, as it goes to the web server. Request thread only.
//
// It is copied below PHP's output buffers. A buffer of our own among them would show in ob_get_level(), fall
// to the script's ob_end_clean(), and hold a whole download in the script's memory.
#pragma once

#include "core/collectors/tessary_body_copy.h"
#include "orvane/rpc/php/v1/php.pb.h"

namespace Tessary {

class ExecHandler;
class ResponseHeaders;
class SapiHandler;

class ResponseBody {
 public:
  ResponseBody(SapiHandler& sapi, ExecHandler& calls);

  // `headers` may be null.
  void to_protobuf(orvane::rpc::php::v1::ResponseBody& message, const ResponseHeaders* headers) const;

 private:
  BodyCopy body_;
  // The script has closed the response: what it still writes reaches no client.
  bool finished_ = false;
};

}  // namespace Tessary
