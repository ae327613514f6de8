// How an envelope and its attachments lie in the frames of one ZeroMQ message. Used by both ends, on the
// thread that owns the socket.
#pragma once

#include <optional>
#include <string_view>

#include "orvane/wire/v1/wire.pb.h"
#include "yrpc/zeromq.h"

namespace orvane::transport {

// Either end drops a connection on which a larger frame comes.
inline constexpr size_t kMaxFrameSize = 4194304;

// `peer` is the receiver's routing id, for a ROUTER socket. On failure, see zeromq::last_error().
bool send_envelope(zeromq::socket& socket, const wire::v1::Envelope& envelope,
                   zeromq::Frames&& attachments = {}, std::optional<std::string_view> peer = {});

// A request that the daemon does not answer.
struct OneWay {
  uint32_t method_id = 0;
  uint64_t request_id = 0;
  std::string_view payload{};
};

// As send_envelope() would send the Envelope of `message`, with the payload copied only once.
bool send_one_way(zeromq::socket& socket, const OneWay& message, zeromq::Frames&& attachments = {});

enum class Received { Nothing, Envelope, Garbage };

// Takes one whole message, if there is one. `peer` is given for a ROUTER socket.
Received receive_envelope(zeromq::socket& socket, wire::v1::Envelope& envelope, zeromq::Frames& attachments,
                          std::string* peer = nullptr);

}  // namespace orvane::transport
