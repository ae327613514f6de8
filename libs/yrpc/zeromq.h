// Holders of ZeroMQ's context, sockets and frames.
//
// A forked child has none of ZeroMQ's threads, and shares its parent's connections. So it never touches a
// handle made before the fork, not even to close it.
#pragma once

#include <zmq.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ycommon/ytime.h"

namespace zeromq {

// The reason why the calling thread's last operation failed.
std::string last_error();

// Any thread may open sockets on it, once the thread that made it (or that forked) has opened one.
// It has no destructor, because at exit a thread may still be using it.
class ctx {
 public:
  constexpr ctx() = default;
  ctx(const ctx&) = delete;
  ctx& operator=(const ctx&) = delete;

  // Starts no thread: the first socket does.
  bool create();

  // Why create() failed; empty if it did not.
  std::string error() const;

  // Every socket that this process opened on it must have been closed.
  void terminate();

  explicit operator bool() const { return handle_ != nullptr; }

 private:
  friend class socket;

  void* handle_of_this_process();

  void* handle_ = nullptr;
  uint32_t generation_ = 0;
  int error_ = 0;
};

// One frame. It may be handed to another thread.
class msg_t {
 public:
  msg_t() { zmq_msg_init(&msg_); }
  // Room for the caller to fill, from the message pool.
  explicit msg_t(size_t size);
  // A copy.
  msg_t(const void* data, size_t size);
  // No copy: `owner` keeps the bytes alive, and is released on any thread. Several frames can share one.
  msg_t(std::shared_ptr<const void> owner, const void* data, size_t size);

  msg_t(msg_t&& other) noexcept : msg_t() { zmq_msg_move(&msg_, &other.msg_); }
  msg_t& operator=(msg_t&& other) noexcept {
    zmq_msg_move(&msg_, &other.msg_);
    return *this;
  }
  ~msg_t() { zmq_msg_close(&msg_); }

  void* data() { return zmq_msg_data(&msg_); }
  size_t size() const { return zmq_msg_size(&msg_); }
  std::string_view view() const { return {static_cast<const char*>(zmq_msg_data(&msg_)), size()}; }
  bool more() const { return zmq_msg_more(&msg_) != 0; }

 private:
  friend class socket;

  mutable zmq_msg_t msg_;
};

using Frames = std::vector<msg_t>;

// Belongs to one thread. Nothing but poll() blocks, and closing drops what has not been sent.
class socket {
 public:
  socket() = default;
  socket(const socket&) = delete;
  socket& operator=(const socket&) = delete;
  ~socket() { reset(); }

  bool open(ctx& context, int type);
  void reset();

  // False in a child forked after open().
  explicit operator bool() const;

  template <typename T>
  bool set(int option, T value) {
    return zmq_setsockopt(handle_, option, &value, sizeof value) == 0;
  }

  bool bind(const std::string& endpoint);
  bool unbind(const std::string& endpoint);
  bool connect(const std::string& endpoint);
  std::string last_endpoint() const;

  // Opens `listener`, which receives a message at each of the ZMQ_EVENT_* `events`. It must be closed after
  // this socket, or ZeroMQ's thread blocks on the next event.
  bool monitor(ctx& context, int events, socket& listener);

  bool send(msg_t&& frame, bool more = false);
  bool receive(msg_t& frame);

  // Waits until one of up to four sockets has input, the monotonic `deadline` passes or a signal comes.
  // Null and closed sockets are skipped. False on an error.
  static bool poll(std::initializer_list<const socket*> sockets, YTime::Timestamp deadline);

 private:
  void* handle_ = nullptr;
  uint32_t generation_ = 0;
};

}  // namespace zeromq
