// Writes what the daemon received to stdout, as JSON lines or for people. Each write is flushed, so whatever
// a client was told has arrived can be read.
#pragma once

#include <string>

#include "standin/notification.h"
#include "standin/traces.h"

namespace standin {

class Printer {
 public:
  Printer(bool json, uint64_t first_request_id) : json_(json), first_request_id_(first_request_id) {}

  void print(const Notification& notification) const;
  void print(uint64_t request_id, const UploadedTrace& trace) const;

 private:
  std::string label(uint64_t request_id) const;
  static void write_line(std::string line);

  bool json_;
  uint64_t first_request_id_;
};

}  // namespace standin
