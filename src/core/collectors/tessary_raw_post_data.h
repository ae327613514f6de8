// The request body, read when the collector is made; the script can still read it after us. Request thread
// only.
#pragma once

#include <memory>

#include "core/collectors/tessary_body_copy.h"
#include "orvane/rpc/php/v1/php.pb.h"

namespace Tessary {

class RawPostData {
 public:
  RawPostData();
  RawPostData(const RawPostData&) = delete;
  RawPostData& operator=(const RawPostData&) = delete;
  ~RawPostData();

  void to_protobuf(orvane::rpc::php::v1::PostData& message) const;

 private:
  class Replay;

  void copy_input_stream();

  BodyCopy body_;
  // Null when PHP has read the body itself.
  std::unique_ptr<Replay> replay_;
};

}  // namespace Tessary
