#include "yrpc/framing.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace orvane::transport {
namespace {

using wire::v1::Envelope;

zeromq::msg_t to_frame(const Envelope& envelope) {
  zeromq::msg_t frame(envelope.ByteSizeLong());
  envelope.SerializeWithCachedSizesToArray(static_cast<uint8_t*>(frame.data()));
  return frame;
}

// Puts the pieces of `envelope` before the other frames, and returns the frame that announces them.
zeromq::msg_t split(const Envelope& envelope, zeromq::Frames& frames) {
  const auto bytes = std::make_shared<const std::string>(envelope.SerializeAsString());
  uint32_t count = 0;
  for (size_t offset = 0; offset < bytes->size(); offset += kMaxFrameSize) {
    frames.emplace(frames.begin() + count++, bytes, bytes->data() + offset,
                   std::min(kMaxFrameSize, bytes->size() - offset));
  }
  Envelope head;
  head.mutable_split()->set_frames(count);
  return to_frame(head);
}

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
  zeromq::msg_t head = size <= kMaxFrameSize ? to_frame(envelope) : split(envelope, rest);

  if (peer && !socket.send({peer->data(), peer->size()}, true)) return false;
  if (!socket.send(std::move(head), !rest.empty())) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (!socket.send(std::move(rest[i]), i + 1 < rest.size())) return false;
  }
  return true;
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
