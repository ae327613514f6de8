#include "yrpc/zeromq.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "ycommon/ymessage_pool.h"
#include "ycommon/yscope.h"

namespace zeromq {
namespace {

// How many forks lie behind this process. Only a child that has no other thread yet writes it.
uint32_t generation = 0;

// The C library forgets the handler when our library is unloaded.
[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, [] { ++generation; });

// Even an operation that does not wait can be interrupted by one of the host's signals.
template <typename Operation>
bool succeeds(Operation operation) {
  while (operation() < 0) {
    if (zmq_errno() != EINTR) return false;
  }
  return true;
}

using Owner = std::shared_ptr<const void>;

void release_frame_owner(void* /*data*/, void* owner) {
  delete static_cast<Owner*>(owner);
}

void release_pooled_frame(void* data, void* /*hint*/) {
  YMessagePool::release(data);
}

// ZeroMQ keeps smaller frames inside the handle.
constexpr size_t kLargestInline = 32;

}  // namespace

std::string last_error() {
  return zmq_strerror(zmq_errno());
}

bool ctx::create() {
  terminate();
  handle_ = zmq_ctx_new();
  generation_ = generation;
  error_ = handle_ ? 0 : zmq_errno();
  return handle_ != nullptr;
}

std::string ctx::error() const {
  return error_ != 0 ? zmq_strerror(error_) : "";
}

void ctx::terminate() {
  if (handle_ && generation_ == generation) succeeds([&] { return zmq_ctx_term(handle_); });
  handle_ = nullptr;
}

void* ctx::handle_of_this_process() {
  if (handle_ && generation_ != generation) create();
  return handle_;
}

msg_t::msg_t(size_t size) {
  if (size <= kLargestInline) {
    if (zmq_msg_init_size(&msg_, size) != 0) throw std::bad_alloc();
    return;
  }
  void* data = YMessagePool::allocate(size);
  if (zmq_msg_init_data(&msg_, data, size, release_pooled_frame, nullptr) != 0) {
    YMessagePool::release(data);
    throw std::bad_alloc();
  }
}

msg_t::msg_t(const void* data, size_t size) : msg_t(size) {
  if (size > 0) std::memcpy(this->data(), data, size);
}

msg_t::msg_t(std::shared_ptr<const void> owner, const void* data, size_t size) {
  auto* held = new Owner(std::move(owner));
  if (zmq_msg_init_data(&msg_, const_cast<void*>(data), size, release_frame_owner, held) != 0) {
    delete held;
    throw std::bad_alloc();
  }
}

bool socket::open(ctx& context, int type) {
  reset();
  const auto blocked = block_all_signals();
  handle_ = zmq_socket(context.handle_of_this_process(), type);
  generation_ = generation;
  return handle_ && set(ZMQ_LINGER, 0);
}

void socket::reset() {
  if (*this) {
    zmq_socket_monitor(handle_, nullptr, 0);
    zmq_close(handle_);
  }
  handle_ = nullptr;
}

socket::operator bool() const {
  return handle_ && generation_ == generation;
}

bool socket::bind(const std::string& endpoint) {
  return succeeds([&] { return zmq_bind(handle_, endpoint.c_str()); });
}

bool socket::unbind(const std::string& endpoint) {
  return succeeds([&] { return zmq_unbind(handle_, endpoint.c_str()); });
}

bool socket::connect(const std::string& endpoint) {
  return succeeds([&] { return zmq_connect(handle_, endpoint.c_str()); });
}

std::string socket::last_endpoint() const {
  std::array<char, 512> text{};
  size_t size = text.size();
  zmq_getsockopt(handle_, ZMQ_LAST_ENDPOINT, text.data(), &size);
  return text.data();
}

bool socket::monitor(ctx& context, int events, socket& listener) {
  // ZeroMQ frees a name some time after its socket was closed, so none is used twice.
  static std::atomic<uint64_t> count = 0;
  const std::string endpoint = "inproc://monitor-" + std::to_string(++count);
  return succeeds([&] { return zmq_socket_monitor(handle_, endpoint.c_str(), events); }) &&
         listener.open(context, ZMQ_PAIR) && listener.connect(endpoint);
}

bool socket::send(msg_t&& frame, bool more) {
  return succeeds(
      [&] { return zmq_msg_send(&frame.msg_, handle_, ZMQ_DONTWAIT | (more ? ZMQ_SNDMORE : 0)); });
}

bool socket::receive(msg_t& frame) {
  return succeeds([&] { return zmq_msg_recv(&frame.msg_, handle_, ZMQ_DONTWAIT); });
}

bool socket::poll(std::initializer_list<const socket*> sockets, YTime::Timestamp deadline) {
  std::array<zmq_pollitem_t, 4> items{};
  int count = 0;
  for (const socket* each : sockets) {
    if (each && *each) items.at(count++) = {each->handle_, 0, ZMQ_POLLIN, 0};
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - YTime::monotonicClock());
  return zmq_poll(items.data(), count, std::max<long>(left.count(), 0)) >= 0 || zmq_errno() == EINTR;
}

}  // namespace zeromq
