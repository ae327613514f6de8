#include "jq/jq_zmq.h"

#include <algorithm>
#include <thread>

#include "core/php/yval.h"
#include "core/tessary_request.h"
#include "core/tessary_settings.h"
#include "jq/jq_exception.h"
#include "link/tessary_rpc_login.h"
#include "link/tessary_rpc_stubs.h"
#include "ycommon/ylogger.h"

namespace Tessary::JQ {
namespace {

namespace php = orvane::rpc::php::v1;
using orvane::rpc::Status;

constexpr std::chrono::milliseconds kPollInterval{10};

[[noreturn]] void fail(Error code, const std::string& message) {
  Exception failure(code, message);
  YLOG(Warning, "{}", failure.what());
  throw failure;
}

Error error_of(const Status& status) {
  switch (status.code) {
    case Status::kInvalidArgument:
      return Error::InvalidArgument;
    case Status::kNotImplemented:
      return Error::InvalidMethod;
    case Status::kNetworkError:
      return Error::NetworkError;
    default:
      return Error::ServerError;
  }
}

// The settings and the methods have refused what lies outside this range.
uint32_t to_milliseconds(int64_t seconds) {
  return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, kMaxSeconds) * 1000);
}

void describe_queue(AttrList& attrs, std::string_view name, const QueueDefinition* definition) {
  attr(attrs, QueueAttr::QueueName).set_string_value(std::string(name));
  if (definition) definition->to_protobuf(attrs);
}

void send_job_scheduled_event(const proto::Job& job) {
  if (!job.has_id()) return;
  const Request* request = Request::current();
  rpc::Queue* sender = rpc::Queue::instance();
  if (!request || !sender) {
    YLOG(Debug, "No {} instance, JQ_JOB_SCHEDULED_EVENT will be not sent",
         request ? "yent-rpc queue" : "Tessary request");
    return;
  }
  php::NotifyRequest message;
  YTime::to_protobuf(YTime::now(), *message.mutable_timestamp());
  php::JobInfo& info = *message.mutable_job_scheduled()->mutable_job();
  info.set_queue_id(job.id().queue().id());
  info.set_job_id(job.id().id());
  const Status status = php::AsyncPhpServiceStub(sender).Notify(request->token, message);
  if (!status.ok())
    Tessary::rpc::Queue::log_unsent(status, "Failed to send JQ_JOB_SCHEDULED_EVENT: {}", status.message);
}

}  // namespace

Connector::Connector(Globals& globals, std::optional<std::string_view> endpoint) : globals_(globals) {
  if (globals.host_name().empty()) fail(Error::NotInitialized, "Failed to get host name");
  if (endpoint) {
    orvane::transport::ClientConfig config = rpc::blocking_client_config(
        Globals::rpc_zeromq_ctx(), globals.host_name(), std::string(*endpoint), Globals::versions());
    config.connect_timeout_ms = to_milliseconds(settings.jobqueue.daemon_connection_timeout);
    config.reply_timeout_ms = config.connect_timeout_ms;
    own_client_ = std::make_unique<orvane::transport::Client>(std::move(config));
  }
  client_ = endpoint ? own_client_.get() : globals.client.get();
  if (!client_) fail(Error::NotInitialized, "No yent-rpc transport client");
  YLOG(Debug, "Job Queue connector instance {} created", fmt::ptr(this));
}

Connector::~Connector() {
  YLOG(Debug, "Job Queue connector instance {} destroyed", fmt::ptr(this));
}

template <typename Response>
Response Connector::call(orvane::rpc::Method method, const google::protobuf::MessageLite& request) {
  Response response;
  const Status status = client_->call(method.id, request, response);
  if (!status.ok()) fail(error_of(status), status.message);
  return response;
}

void Connector::validate_queue(const Queue& queue) const {
  if (!queue.has_connector() || queue.status == Queue::Status::Deleted || queue.id == 0) {
    fail(Error::InvalidArgument, "The Queue object is not valid (deleted or never added to the Job Queue)");
  }
  if (&queue.connector() != this) {
    fail(Error::InvalidArgument, "The Queue object does not belong to this Job Queue connection");
  }
}

void Connector::select(proto::QueueSelector& selector, const Queue& queue) const {
  validate_queue(queue);
  selector.set_id(queue.id);
}

Queue Connector::get_default_queue() {
  const auto response = call<proto::GetDefaultQueueResponse>(
      "orvane.rpc.jobqueue.v1.JobQueueService/GetDefaultQueue", proto::GetDefaultQueueRequest());
  return {*this, response.queue()};
}

std::vector<Queue> Connector::get_queues() {
  const auto response = call<proto::GetQueuesResponse>("orvane.rpc.jobqueue.v1.JobQueueService/GetQueues",
                                                       proto::GetQueuesRequest());
  std::vector<Queue> queues;
  queues.reserve(response.queues_size());
  for (const proto::Queue& queue : response.queues()) queues.emplace_back(*this, queue);
  return queues;
}

Queue Connector::fetch_queue(const proto::GetQueueRequest& request, const char* if_missing) {
  const auto response =
      call<proto::GetQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/GetQueue", request);
  if (!response.has_queue()) fail(Error::ServerError, if_missing);
  return {*this, response.queue()};
}

Queue Connector::get_queue(std::string_view name) {
  proto::GetQueueRequest request;
  request.mutable_queue()->set_name(std::string(name));
  return fetch_queue(request, "Failed to retrieve queue from the Job Queue daemon");
}

void Connector::refresh_queue(Queue& queue) {
  proto::GetQueueRequest request;
  select(*request.mutable_queue(), queue);
  queue = fetch_queue(request, "Failed to refresh queue from the daemon");
}

bool Connector::has_queue(std::string_view name) {
  proto::HasQueueRequest request;
  request.mutable_queue()->set_name(std::string(name));
  return call<proto::HasQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/HasQueue", request).exists();
}

Queue Connector::create_queue(std::string_view name, const QueueDefinition* definition) {
  proto::CreateQueueRequest request;
  describe_queue(*request.mutable_attrs(), name, definition);
  return {*this,
          call<proto::CreateQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/CreateQueue", request)
              .queue()};
}

Queue Connector::modify_queue(std::string_view name, const QueueDefinition& definition) {
  proto::ModifyQueueRequest request;
  request.mutable_queue()->set_name(std::string(name));
  describe_queue(*request.mutable_attrs(), name, &definition);
  return {*this,
          call<proto::ModifyQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/ModifyQueue", request)
              .queue()};
}

void Connector::delete_queue(Queue& queue) {
  proto::DeleteQueueRequest request;
  select(*request.mutable_queue(), queue);
  call<proto::DeleteQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/DeleteQueue", request);
  queue.status = Queue::Status::Deleted;
}

void Connector::delete_queue(std::string_view name) {
  proto::DeleteQueueRequest request;
  request.mutable_queue()->set_name(std::string(name));
  call<proto::DeleteQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/DeleteQueue", request);
}

void Connector::suspend_queue(Queue& queue, int32_t timeout) {
  proto::SuspendQueueRequest request;
  select(*request.mutable_queue(), queue);
  call<proto::SuspendQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/SuspendQueue", request);
  await_status(queue, Queue::Status::Suspended, timeout);
}

void Connector::resume_queue(Queue& queue, int32_t timeout) {
  proto::ResumeQueueRequest request;
  select(*request.mutable_queue(), queue);
  call<proto::ResumeQueueResponse>("orvane.rpc.jobqueue.v1.JobQueueService/ResumeQueue", request);
  await_status(queue, Queue::Status::Running, timeout);
}

// A timeout of T seconds allows 100 x T pauses between the polls, and no more than T seconds in all, however
// slowly the daemon answers them: a poll that is still waiting then gives up.
void Connector::await_status(Queue& queue, Queue::Status wanted, int32_t timeout) {
  if (timeout < 1) return;
  const bool suspending = wanted == Queue::Status::Suspended;
  proto::IsQueueSuspendedRequest request;
  select(*request.mutable_queue(), queue);
  std::chrono::milliseconds budget(to_milliseconds(timeout));
  const YTime::Timestamp deadline = YTime::monotonicClock() + budget;
  constexpr orvane::rpc::Method kPoll = "orvane.rpc.jobqueue.v1.JobQueueService/IsQueueSuspended";
  do {
    proto::IsQueueSuspendedResponse response;
    if (const Status status = client_->call_until(kPoll.id, request, response, deadline); !status.ok()) {
      if (YTime::monotonicClock() >= deadline) break;
      fail(error_of(status), status.message);
    }
    if (response.suspended() == suspending) {
      queue.status = wanted;
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
    budget -= kPollInterval;
  } while (budget.count() > 0 && YTime::monotonicClock() < deadline);
  fail(Error::Timeout,
       fmt::format("Timed out waiting for the queue to be {}", suspending ? "suspended" : "resumed"));
}

Job Connector::queue_job(const Queue& queue, AttrList&& attrs) {
  proto::ScheduleJobRequest request;
  select(*request.mutable_queue(), queue);
  attr(attrs, JobAttr::QueueId).set_int_value(queue.id);
  if (const Request* page = globals_.request.get(); page && page->traceparent) {
    attr(attrs, JobAttr::TraceParent).set_string_value(*page->traceparent);
  }
  *request.mutable_attrs() = std::move(attrs);
  auto response =
      call<proto::ScheduleJobResponse>("orvane.rpc.jobqueue.v1.JobQueueService/ScheduleJob", request);
  send_job_scheduled_event(response.job());
  return {*this, std::move(*response.mutable_job())};
}

Job Connector::get_job(int64_t id, const Queue* queue) {
  proto::GetJobRequest request;
  request.mutable_job()->set_id(id);
  if (queue) select(*request.mutable_job()->mutable_queue(), *queue);
  auto response = call<proto::GetJobResponse>("orvane.rpc.jobqueue.v1.JobQueueService/GetJob", request);
  if (!response.has_job()) fail(Error::ServerError, "Failed to retrieve job from the Job Queue daemon");
  return {*this, std::move(*response.mutable_job())};
}

std::vector<Job> Connector::get_jobs(const Queue& queue, std::optional<std::string_view> name) {
  proto::GetJobsRequest request;
  select(*request.mutable_jobs()->mutable_queue(), queue);
  if (name) request.mutable_jobs()->set_name(std::string(*name));
  auto response = call<proto::GetJobsResponse>("orvane.rpc.jobqueue.v1.JobQueueService/GetJobs", request);
  std::vector<Job> jobs;
  jobs.reserve(response.jobs_size());
  for (proto::Job& job : *response.mutable_jobs()) jobs.emplace_back(*this, std::move(job));
  return jobs;
}

void Connector::delete_job(const Queue& queue, int64_t id) {
  proto::DeleteJobRequest request;
  request.mutable_job()->set_id(id);
  select(*request.mutable_job()->mutable_queue(), queue);
  call<proto::DeleteJobResponse>("orvane.rpc.jobqueue.v1.JobQueueService/DeleteJob", request);
}

Connector& ConnectorHandler::get_connector(std::optional<std::string_view> endpoint) {
  std::string key(endpoint.value_or(view(settings.daemon_uri)));
  return connectors_.try_emplace(std::move(key), globals_, endpoint).first->second;
}

JobQueue::JobQueue() {
  YLOG(Verbose, "JobQueue::JobQueue instance {}", fmt::ptr(this));
}

JobQueue::~JobQueue() {
  YLOG(Verbose, "JobQueue::JobQueue instance {} destroyed", fmt::ptr(this));
}

Connector& JobQueue::connector() const {
  if (!connector_) throw Exception(Error::NotInitialized, "The JobQueue has no Job Queue connection");
  return *connector_;
}

}  // namespace Tessary::JQ
