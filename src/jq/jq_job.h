// A snapshot of one of the daemon's jobs, and the connection it came through. It keeps the daemon's message
// as it is, so that only what a script asks for is ever converted. Request thread only.
#pragma once

#include "jq/jq_attrs.h"

namespace Tessary::JQ {

class Connector;

class Job {
 public:
  Job();
  Job(Connector& connector, proto::Job&& reply);
  Job(const Job&) = default;
  Job(Job&&) = default;
  Job& operator=(const Job&) = default;
  Job& operator=(Job&&) = default;
  ~Job();

  // Throws for a job that did not come from the daemon.
  Connector& connector() const;

  int64_t id() const { return message.has_id() ? message.id().id() : -1; }

  std::optional<proto::JobStatus> status;
  proto::Job message;

 private:
  Connector* connector_ = nullptr;
};

}  // namespace Tessary::JQ
