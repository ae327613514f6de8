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

  // Copies and reports the body only while `wanted` holds, which it reads at each write and at the report.
  // A write that finds it off drops the copy for good: a body without its start must not pass for the whole.
  // `wanted` outlives the collector.
  void copy_while(const bool& wanted) { wanted_ = &wanted; }

  // Sets the response's body, if there is one to report. `headers` may be null.
  void to_protobuf(orvane::rpc::php::v1::Response& response, const ResponseHeaders* headers) const;

 private:
  bool is_wanted() const { return !dropped_ && (!wanted_ || *wanted_); }

  BodyCopy body_;
  const bool* wanted_ = nullptr;
  bool dropped_ = false;
  // The script has closed the response: what it still writes reaches no client.
  bool finished_ = false;
};

}  // namespace Tessary
