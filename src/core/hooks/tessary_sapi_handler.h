// Tells the features what the request sends to the web server, just before the server gets it. Request
// thread only.
//
// A feature registers during activation or request start; every registration ends with the request. The
// callbacks run in registration order, also while the request's tracing flag is off.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/php/engine.h"

namespace Tessary {

class SapiHandler {
 public:
  // The line is empty for the operations that have none.
  using HeaderCallback = std::function<void(sapi_header_op_enum operation, std::string_view line)>;
  using SendHeadersCallback = std::function<void(const sapi_headers_struct&)>;
  using WriteCallback = std::function<void(std::string_view data)>;
  using Callback = std::function<void()>;

  // Installs the hooks at the first call. Module start-up is too early: php-cgi puts its FastCGI functions in
  // place only after it.
  void activate();
  void mshutdown();
  void reset();

  void onSapiHeader(HeaderCallback callback) { header_.push_back(std::move(callback)); }
  void onSapiSendHeaders(SendHeadersCallback callback) { send_headers_.push_back(std::move(callback)); }
  // Before the server's write: `data` is what the engine hands it, whose length may be wrong.
  void onSapiWrite(WriteCallback callback) { write_.push_back(std::move(callback)); }
  // After it, with the part of `data` that the server says it took. Does not come when the client has hung
  // up and the write bails out.
  void onSapiWriteEnd(WriteCallback callback) { write_end_.push_back(std::move(callback)); }
  void onSapiFlush(Callback callback) { flush_.push_back(std::move(callback)); }

  // CGI and FPM write the response headers through the same function as the body.
  bool is_sending_headers() const { return sending_headers_; }

 private:
  static int header_handler(sapi_header_struct* header, sapi_header_op_enum operation,
                            sapi_headers_struct* headers);
  static int send_headers(sapi_headers_struct* headers);
  static size_t ub_write(const char* data, size_t length);
  static void flush(void* server_context);

  std::vector<HeaderCallback> header_;
  std::vector<SendHeadersCallback> send_headers_;
  std::vector<WriteCallback> write_;
  std::vector<WriteCallback> write_end_;
  std::vector<Callback> flush_;
  bool sending_headers_ = false;
};

}  // namespace Tessary
