// The request body, read when the collector is made; the script can still read it after us. Request thread
// only.
#pragma once

#include "core/collectors/tessary_body_copy.h"
#include "orvane/rpc/php/v1/php.pb.h"

namespace Tessary {

class RawPostData {
 public:
  RawPostData();

  void to_protobuf(orvane::rpc::php::v1::PostData& message) const;

 private:
  BodyCopy body_;
};

}  // namespace Tessary
