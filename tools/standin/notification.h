// One-way messages, decoded by the `service` definitions: a new method needs no code here.
#pragma once

#include <google/protobuf/message.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "orvane/wire/v1/wire.pb.h"
#include "yrpc/zeromq.h"

namespace standin {

// Valid until the next one is decoded. `message` is of its generated class.
struct Notification {
  std::string_view method;
  uint64_t request_id;
  const google::protobuf::Message& message;
  const zeromq::Frames& attachments;
};

class Decoder {
 public:
  Decoder();

  // Tells on stderr why it drops a message.
  std::optional<Notification> decode(const orvane::wire::v1::RpcRequest& request,
                                     const zeromq::Frames& attachments);

 private:
  // By method id; null for a method that no .proto file defines.
  std::vector<std::unique_ptr<google::protobuf::Message>> messages_;
};

}  // namespace standin
