// A snapshot of one of the daemon's queues, and the connection it came through. Request thread only.
#pragma once

#include <string>

#include "jq/jq_job_options.h"

namespace Tessary::JQ {

class Connector;

class Queue {
 public:
  enum class Status : uint8_t { Running, Suspended, Deleted, Unknown };

  Queue();
  Queue(Connector& connector, const proto::Queue& message);
  Queue(const Queue&) = default;
  Queue& operator=(const Queue&) = default;
  ~Queue();

  // Throws for a queue that did not come from the daemon.
  Connector& connector() const;
  bool has_connector() const { return connector_ != nullptr; }

  Status status = Status::Unknown;
  std::string name;
  int64_t id = -1;
  QueueDefinition definition;

 private:
  Connector* connector_ = nullptr;
};

}  // namespace Tessary::JQ
