/*
 * Finds the protobuf class of each registered method once, in the constructor, and keeps one
 * message of it for decode to fill again and again. What decode returns refers to that message, so
 * a second one to the same method overwrites the first. A message that is unknown or malformed is
 * dropped with an empty result, and the caller can go on.
 */
#include "standin/notification.h"

#include <fmt/format.h>

#include <algorithm>

#include "yrpc/registry.h"

namespace standin {
namespace {

namespace pb = google::protobuf;
using orvane::rpc::Registry;

// Each level of a PHP array takes three of messages, so protobuf's default of 100 is too few.
constexpr int kMaxDepth = 2048;

bool parse(const std::string& bytes, pb::Message& message) {
  pb::io::CodedInputStream input(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 static_cast<int>(bytes.size()));
  input.SetRecursionLimit(kMaxDepth);
  // A parse can also succeed by stopping at a stray end-group tag; the second test turns that
  // down.
  return message.ParseFromCodedStream(&input) && input.ConsumedEntireMessage();
}

}  // namespace

// One slot more than there are paths: with 10 of them, the ids 0 to 10 have one.
Decoder::Decoder() : messages_(Registry::kPaths.size() + 1) {
  for (const std::string_view path : Registry::kPaths) {
    std::string name(path);
    std::ranges::replace(name, '/', '.');
    if (const pb::MethodDescriptor* method = pb::DescriptorPool::generated_pool()->FindMethodByName(name)) {
      const pb::Message* prototype =
          pb::MessageFactory::generated_factory()->GetPrototype(method->input_type());
      messages_[Registry::method_id_from_name(path)].reset(prototype->New());
    }
  }
}

std::optional<Notification> Decoder::decode(const orvane::wire::v1::RpcRequest& request,
                                            const zeromq::Frames& attachments) {
  const uint32_t id = request.method_id();
  if (id >= messages_.size() || !messages_[id]) {
    fmt::print(stderr, "dropped a message to the unknown method {}\n", id);
    return std::nullopt;
  }
  const std::string_view method = Registry::name_from_method_id(id);
  if (!parse(request.payload(), *messages_[id])) {
    fmt::print(stderr, "dropped a malformed message to {}\n", method);
    return std::nullopt;
  }
  return Notification{method, request.request_id(), *messages_[id], attachments};
}

}  // namespace standin
