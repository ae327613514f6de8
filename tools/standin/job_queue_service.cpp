#include "standin/job_queue_service.h"

#include <fmt/format.h>

#include <map>
#include <memory>

#include "orvane/rpc/jobqueue/v1/jobqueue.pb.h"
#include "ycommon/yexception.h"

namespace standin {
namespace {

using namespace orvane::rpc::jobqueue::v1;
using orvane::rpc::Status;
using orvane::rpc::php::v1::YVal;

constexpr int64_t kDefaultQueue = 1;

const YVal& attr(const AttrList& attrs, uint32_t key) {
  const auto found = attrs.values().find(key);
  return found == attrs.values().end() ? YVal::default_instance() : found->second;
}

// Each method answers one call, and refuses it by throwing a YException.
class JobQueue {
 public:
  JobQueue() { add_queue("default"); }

  void has_queue(const HasQueueRequest& request, HasQueueResponse& response) {
    response.set_exists(find(request.queue()) != nullptr);
  }

  void get_queue(const GetQueueRequest& request, GetQueueResponse& response) {
    *response.mutable_queue() = at(request.queue());
  }

  void get_default_queue(const GetDefaultQueueRequest&, GetDefaultQueueResponse& response) {
    *response.mutable_queue() = queues_.at(kDefaultQueue);
  }

  void get_queues(const GetQueuesRequest&, GetQueuesResponse& response) {
    for (const auto& [id, queue] : queues_) *response.add_queues() = queue;
  }

  void is_queue_suspended(const IsQueueSuspendedRequest& request, IsQueueSuspendedResponse& response) {
    response.set_suspended(at(request.queue()).status() == QUEUE_STATUS_SUSPENDED);
  }

  void suspend_queue(const SuspendQueueRequest& request, SuspendQueueResponse&) {
    at(request.queue()).set_status(QUEUE_STATUS_SUSPENDED);
  }

  void resume_queue(const ResumeQueueRequest& request, ResumeQueueResponse&) {
    at(request.queue()).set_status(QUEUE_STATUS_RUNNING);
  }

  void create_queue(const CreateQueueRequest& request, CreateQueueResponse& response) {
    QueueSelector same_name;
    same_name.set_name(attr(request.attrs(), QueueAttr::QueueName).string_value());
    if (same_name.name().empty()) throw YException("A queue needs a name");
    if (find(same_name)) throw YException(fmt::format("Queue '{}' exists already", same_name.name()));
    Queue& queue = add_queue(same_name.name());
    *queue.mutable_attrs() = request.attrs();
    *response.mutable_queue() = queue;
  }

  void modify_queue(const ModifyQueueRequest& request, ModifyQueueResponse& response) {
    Queue& queue = at(request.queue());
    queue.mutable_attrs()->MergeFrom(request.attrs());
    *response.mutable_queue() = queue;
  }

  void delete_queue(const DeleteQueueRequest& request, DeleteQueueResponse&) {
    const int64_t id = at(request.queue()).id().id();
    if (id == kDefaultQueue) throw YException("The default queue cannot be deleted");
    std::erase_if(jobs_, [id](const auto& entry) { return entry.second.id().queue().id() == id; });
    queues_.erase(id);
  }

  void get_job(const GetJobRequest& request, GetJobResponse& response) {
    *response.mutable_job() = at(request.job());
  }

  void get_jobs(const GetJobsRequest& request, GetJobsResponse& response) {
    const JobsSelector& wanted = request.jobs();
    const int64_t queue_id = at(wanted.queue()).id().id();
    for (const auto& [id, job] : jobs_) {
      if (job.id().queue().id() != queue_id) continue;
      if (wanted.has_name() &&
          attr(job.definition().attrs(), JobAttr::JobName).string_value() != wanted.name())
        continue;
      *response.add_jobs() = job;
    }
  }

  void schedule_job(const ScheduleJobRequest& request, ScheduleJobResponse& response) {
    const AttrList& attrs = request.attrs();
    Job& job = *response.mutable_job();
    *job.mutable_id()->mutable_queue() = at(request.queue()).id();
    if (!attr(attrs, JobAttr::Target).has_string_value()) throw YException("A job needs a command or a URL");
    job.mutable_id()->set_id(++last_job_id_);
    job.set_status(JOB_STATUS_SCHEDULED);
    YTime::to_protobuf(YTime::now(), *job.mutable_creation_time());

    JobDef& definition = *job.mutable_definition();
    definition.set_type(static_cast<JobType>(attr(attrs, JobAttr::Type).int_value()));
    *definition.mutable_attrs() = attrs;
    const YVal& raw_body = attr(attrs, JobAttr::HttpRawBody);
    definition.set_body(raw_body.has_string_value() ? raw_body.string_value()
                                                    : attr(attrs, JobAttr::BodyVars).json_value());

    JobRunInfo& run = *job.mutable_run_info();
    if (const YVal& time = attr(attrs, JobAttr::ScheduledTime); time.has_timestamp_value()) {
      *run.mutable_scheduled_time() = time.timestamp_value();
    } else if (!attr(attrs, JobAttr::Cron).has_string_value()) {
      *run.mutable_scheduled_time() = job.creation_time();
    }
    jobs_.emplace(last_job_id_, job);
  }

  void delete_job(const DeleteJobRequest& request, DeleteJobResponse&) {
    jobs_.erase(at(request.job()).id().id());
  }

 private:
  Queue& add_queue(const std::string& name) {
    Queue& queue = queues_[++last_queue_id_];
    queue.mutable_id()->set_id(last_queue_id_);
    queue.mutable_id()->set_name(name);
    return queue;
  }

  Queue* find(const QueueSelector& wanted) {
    for (auto& [id, queue] : queues_) {
      if (wanted.has_name() ? queue.id().name() == wanted.name() : id == wanted.id()) return &queue;
    }
    return nullptr;
  }

  Queue& at(const QueueSelector& wanted) {
    if (Queue* queue = find(wanted)) return *queue;
    throw YException(wanted.has_name() ? fmt::format("Unknown queue '{}'", wanted.name())
                                       : fmt::format("Unknown queue {}", wanted.id()));
  }

  Job& at(const JobSelector& wanted) {
    const auto found = jobs_.find(wanted.id());
    if (found == jobs_.end() ||
        (wanted.has_queue() && at(wanted.queue()).id().id() != found->second.id().queue().id())) {
      throw YException(fmt::format("Unknown job {}", wanted.id()));
    }
    return found->second;
  }

  std::map<int64_t, Queue> queues_;
  std::map<int64_t, Job> jobs_;
  int64_t last_queue_id_ = 0;
  int64_t last_job_id_ = 0;
};

}  // namespace

void add_job_queue_service(orvane::transport::Server& server) {
  const auto state = std::make_shared<JobQueue>();
  const auto add = [&]<typename Request, typename Response>(
                       orvane::rpc::Method method, void (JobQueue::*answer)(const Request&, Response&)) {
    server.on_call<Request, Response>(method, [state, answer](const Request& request, Response& response) {
      try {
        ((*state).*answer)(request, response);
        return Status();
      } catch (const YException& refusal) {
        return Status{Status::kInvalidArgument, refusal.what()};
      }
    });
  };
  add("orvane.rpc.jobqueue.v1.JobQueueService/HasQueue", &JobQueue::has_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/GetQueue", &JobQueue::get_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/GetDefaultQueue", &JobQueue::get_default_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/GetQueues", &JobQueue::get_queues);
  add("orvane.rpc.jobqueue.v1.JobQueueService/IsQueueSuspended", &JobQueue::is_queue_suspended);
  add("orvane.rpc.jobqueue.v1.JobQueueService/SuspendQueue", &JobQueue::suspend_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/ResumeQueue", &JobQueue::resume_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/CreateQueue", &JobQueue::create_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/ModifyQueue", &JobQueue::modify_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/DeleteQueue", &JobQueue::delete_queue);
  add("orvane.rpc.jobqueue.v1.JobQueueService/GetJob", &JobQueue::get_job);
  add("orvane.rpc.jobqueue.v1.JobQueueService/GetJobs", &JobQueue::get_jobs);
  add("orvane.rpc.jobqueue.v1.JobQueueService/ScheduleJob", &JobQueue::schedule_job);
  add("orvane.rpc.jobqueue.v1.JobQueueService/DeleteJob", &JobQueue::delete_job);
}

}  // namespace standin
