// The connections to the daemons' job-queue service, and the calls on them. Each call blocks until the daemon
// answers or the time limit passes, and throws an Exception when it fails. Request thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jq/jq_job.h"
#include "jq/jq_queue.h"
#include "yrpc/registry.h"

namespace orvane::transport {
class Client;
}

namespace Tessary {
class Globals;
}

namespace Tessary::JQ {

class Connector {
 public:
  // Without an endpoint it uses the process's shared client. It connects at the first call.
  Connector(Globals& globals, std::optional<std::string_view> endpoint);
  Connector(const Connector&) = delete;
  Connector& operator=(const Connector&) = delete;
  ~Connector();

  // Every call that takes a queue starts with this.
  void validate_queue(const Queue& queue) const;

  Queue get_default_queue();
  std::vector<Queue> get_queues();
  Queue get_queue(std::string_view name);
  void refresh_queue(Queue& queue);
  bool has_queue(std::string_view name);
  Queue create_queue(std::string_view name, const QueueDefinition* definition);
  Queue modify_queue(std::string_view name, const QueueDefinition& definition);
  void delete_queue(Queue& queue);
  void delete_queue(std::string_view name);

  // With a `timeout` of a second or more, up to kMaxSeconds, they wait that long for the change to take
  // effect.
  void suspend_queue(Queue& queue, int32_t timeout);
  void resume_queue(Queue& queue, int32_t timeout);

  // Adds the queue and the request's trace context to `attrs`.
  Job queue_job(const Queue& queue, AttrList&& attrs);
  // Without a queue, the job may be on any.
  Job get_job(int64_t id, const Queue* queue);
  std::vector<Job> get_jobs(const Queue& queue, std::optional<std::string_view> name);
  void delete_job(const Queue& queue, int64_t id);

 private:
  template <typename Response>
  Response call(orvane::rpc::Method method, const google::protobuf::MessageLite& request);

  void select(proto::QueueSelector& selector, const Queue& queue) const;
  Queue fetch_queue(const proto::GetQueueRequest& request, const char* if_missing);
  void await_status(Queue& queue, Queue::Status wanted, int32_t timeout);

  Globals& globals_;
  std::unique_ptr<orvane::transport::Client> own_client_;
  orvane::transport::Client* client_ = nullptr;
};

// One connector for each endpoint, so that a process logs in once. They last as long as this object, which
// outlives every request: PHP objects may simply point to them.
class ConnectorHandler {
 public:
  explicit ConnectorHandler(Globals& globals) : globals_(globals) {}

  // No endpoint means that of the settings.
  Connector& get_connector(std::optional<std::string_view> endpoint);

 private:
  Globals& globals_;
  std::map<std::string, Connector> connectors_;
};

// What a script enters the client through.
class JobQueue {
 public:
  JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;
  ~JobQueue();

  void init(Connector& connector) { connector_ = &connector; }

  // Throws before `init`.
  Connector& connector() const;

 private:
  Connector* connector_ = nullptr;
};

}  // namespace Tessary::JQ
