#include "yrpc/framing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include <google/protobuf/io/coded_stream.h>

#include "ycommon/ymessage_pool.h"

namespace orvane::transport {
namespace {

using wire::v1::Envelope;

using Coded = google::protobuf::io::CodedOutputStream;

// Puts the pieces of a message of `size` bytes before the other frames, and returns the frame that announces
// them.
zeromq::msg_t split(const std::shared_ptr<const uint8_t>& bytes, size_t size, zeromq::Frames& frames) {
  uint32_t count = 0;
  for (size_t offset = 0; offset < size; offset += kMaxFrameSize) {
    frames.emplace(frames.begin() + count++, bytes, bytes.get() + offset,
                   std::min(kMaxFrameSize, size - offset));
  }
  Envelope head;
  head.mutable_split()->set_frames(count);
  zeromq::msg_t frame(head.ByteSizeLong());
  head.SerializeWithCachedSizesToArray(static_cast<uint8_t*>(frame.data()));
  return frame;
}

// Writes a message of `size` bytes with `write`, into one frame or into pieces before `rest`.
template <typename Write>
zeromq::msg_t frame_message(size_t size, Write write, zeromq::Frames& rest) {
  if (size <= kMaxFrameSize) {
    zeromq::msg_t frame(size);
    write(static_cast<uint8_t*>(frame.data()));
    return frame;
  }
  const std::shared_ptr<const uint8_t> bytes(
      static_cast<uint8_t*>(YMessagePool::allocate(size)),
      [](const uint8_t* data) { YMessagePool::release(const_cast<uint8_t*>(data)); });
  write(const_cast<uint8_t*>(bytes.get()));
  return split(bytes, size, rest);
}

bool send_frames(zeromq::socket& socket, zeromq::msg_t&& head, zeromq::Frames&& rest,
                 std::optional<std::string_view> peer) {
  if (peer && !socket.send({peer->data(), peer->size()}, true)) return false;
  if (!socket.send(std::move(head), !rest.empty())) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (!socket.send(std::move(rest[i]), i + 1 < rest.size())) return false;
  }
  return true;
}

constexpr uint32_t tag(int field, int wire_type) {
  return static_cast<uint32_t>(field) << 3 | static_cast<uint32_t>(wire_type);
}

constexpr int kVarint = 0;
constexpr int kLengthDelimited = 2;

bool join(Envelope& envelope, zeromq::Frames& frames) {
  const size_t count = envelope.split().frames();
  if (count > frames.size()) return false;
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += frames[i].view();
  frames.erase(frames.begin(), frames.begin() + count);
  return envelope.ParseFromString(bytes) && !envelope.has_split();
}

}  // namespace

bool send_envelope(zeromq::socket& socket, const Envelope& envelope, zeromq::Frames&& attachments,
                   std::optional<std::string_view> peer) {
  const size_t size = envelope.ByteSizeLong();
  if (size > INT_MAX) {
    errno = EMSGSIZE;
    return false;
  }
  // All that can throw comes first: half a message would swallow the next one.
  zeromq::Frames rest = std::move(attachments);
  zeromq::msg_t head = frame_message(
      size, [&](uint8_t* out) { envelope.SerializeWithCachedSizesToArray(out); }, rest);
  return send_frames(socket, std::move(head), std::move(rest), peer);
}

// The bytes that protobuf would make of the Envelope, field by field, but with the payload copied only once.
bool send_one_way(zeromq::socket& socket, const OneWay& message, zeromq::Frames&& attachments) {
  using wire::v1::RpcRequest;
  constexpr uint32_t kMethodTag = tag(RpcRequest::kMethodIdFieldNumber, kVarint);
  constexpr uint32_t kPayloadTag = tag(RpcRequest::kPayloadFieldNumber, kLengthDelimited);
  constexpr uint32_t kOneWayTag = tag(RpcRequest::kOneWayFieldNumber, kVarint);
  constexpr uint32_t kRequestIdTag = tag(RpcRequest::kRequestIdFieldNumber, kVarint);
  constexpr uint32_t kRequestTag = tag(Envelope::kRpcRequestFieldNumber, kLengthDelimited);

  const std::string_view payload = message.payload;
  if (payload.size() > INT_MAX / 2) {
    errno = EMSGSIZE;
    return false;
  }
  const auto length = static_cast<uint32_t>(payload.size());
  const size_t request_size =
      (message.method_id ? Coded::VarintSize32(kMethodTag) + Coded::VarintSize32(message.method_id) : 0) +
      (length ? Coded::VarintSize32(kPayloadTag) + Coded::VarintSize32(length) + length : 0) +
      Coded::VarintSize32(kOneWayTag) + 1 + Coded::VarintSize32(kRequestIdTag) +
      Coded::VarintSize64(message.request_id);
  const auto request_length = static_cast<uint32_t>(request_size);
  const size_t size = Coded::VarintSize32(kRequestTag) + Coded::VarintSize32(request_length) + request_size;

  const auto write = [&](uint8_t* out) {
    out = Coded::WriteVarint32ToArray(kRequestTag, out);
    out = Coded::WriteVarint32ToArray(request_length, out);
    if (message.method_id) {
      out = Coded::WriteVarint32ToArray(kMethodTag, out);
      out = Coded::WriteVarint32ToArray(message.method_id, out);
    }
    if (length) {
      out = Coded::WriteVarint32ToArray(kPayloadTag, out);
      out = Coded::WriteVarint32ToArray(length, out);
      out = std::copy(payload.begin(), payload.end(), out);
    }
    out = Coded::WriteVarint32ToArray(kOneWayTag, out);
    *out++ = 1;
    out = Coded::WriteVarint32ToArray(kRequestIdTag, out);
    Coded::WriteVarint64ToArray(message.request_id, out);
  };
  zeromq::Frames rest = std::move(attachments);
  zeromq::msg_t head = frame_message(size, write, rest);
  return send_frames(socket, std::move(head), std::move(rest), {});
}

Received receive_envelope(zeromq::socket& socket, Envelope& envelope, zeromq::Frames& attachments,
                          std::string* peer) {
  attachments.clear();
  zeromq::msg_t head;
  if (!socket.receive(head)) return Received::Nothing;
  if (peer) {
    *peer = head.view();
    if (!head.more() || !socket.receive(head)) return Received::Garbage;
  }
  for (bool more = head.more(); more; more = attachments.back().more()) {
    if (!socket.receive(attachments.emplace_back())) return Received::Garbage;
  }
  if (!envelope.ParseFromArray(head.data(), static_cast<int>(head.size()))) return Received::Garbage;
  return !envelope.has_split() || join(envelope, attachments) ? Received::Envelope : Received::Garbage;
}

}  // namespace orvane::transport
