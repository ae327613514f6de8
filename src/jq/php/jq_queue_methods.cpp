// The methods of Queue.

#include "core/tessary_settings.h"
#include "jq/jq_zmq.h"
#include "jq/php/jq_php_class.h"
#include "jq/php/jq_php_values.h"

using namespace Tessary::JQ;

namespace {

AttrList job_attrs(const zval* job, const zval* schedule, const zval* options) {
  const JobDefinition& definition = job_definition_of(job);
  const JobDefinition::EncodedVariables variables = definition.encode_variables();
  AttrList attrs;
  definition.to_protobuf(attrs, variables);
  if (options) PhpClass<JobOptions>::get_me(options).to_protobuf(attrs, JobOptions::Keys::OfJob);
  if (schedule && PhpClass<ScheduledTime>::is_class_of(schedule)) {
    PhpClass<ScheduledTime>::get_me(schedule).to_protobuf(attrs);
  } else if (schedule) {
    PhpClass<RecurringSchedule>::get_me(schedule).to_protobuf(attrs);
  }
  return attrs;
}

// Leaves `result` null when there are none.
void list_jobs(zval* result, const Queue& queue, std::optional<std::string_view> name) {
  std::vector<Job> jobs = queue.connector().get_jobs(queue, name);
  if (jobs.empty()) return;
  unwinding([&] { array_init_size(result, jobs.size()); });
  for (Job& job : jobs) {
    zval object;
    create_php_obj(&object, std::move(job));
    unwinding([&] { add_next_index_zval(result, &object); });
  }
}

void change_status(zend_execute_data* execute_data, void (Connector::*change)(Queue&, int32_t)) {
  zend_long timeout = 0;
  JQ_ARGUMENTS("|l", &timeout);
  if (timeout < 0 || timeout > Tessary::kMaxSeconds) {
    throw Exception(Error::InvalidArgument,
                    "$timeout must be a positive or zero integer value less than 2147484");
  }
  Queue& queue = PhpClass<Queue>::get_me(ZEND_THIS);
  (queue.connector().*change)(queue, static_cast<int32_t>(timeout));
}

}  // namespace

JQ_METHOD(Queue, getName) {
  ZEND_PARSE_PARAMETERS_NONE();
  return_text(return_value, &PhpClass<Queue>::get_me(ZEND_THIS).name);
}

JQ_METHOD(Queue, getId) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_LONG(PhpClass<Queue>::get_me(ZEND_THIS).id);
}

JQ_METHOD(Queue, getDefinition) {
  ZEND_PARSE_PARAMETERS_NONE();
  create_php_obj(return_value, PhpClass<Queue>::get_me(ZEND_THIS).definition);
}

JQ_METHOD(Queue, getStatus) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_LONG(static_cast<zend_long>(PhpClass<Queue>::get_me(ZEND_THIS).status));
}

JQ_METHOD(Queue, refresh) {
  ZEND_PARSE_PARAMETERS_NONE();
  Queue& queue = PhpClass<Queue>::get_me(ZEND_THIS);
  queue.connector().refresh_queue(queue);
}

JQ_METHOD(Queue, suspend) {
  change_status(execute_data, &Connector::suspend_queue);
}

JQ_METHOD(Queue, resume) {
  change_status(execute_data, &Connector::resume_queue);
}

JQ_METHOD(Queue, scheduleJob) {
  zval* job = nullptr;
  zval* schedule = nullptr;
  zval* options = nullptr;
  JQ_ARGUMENTS("O|O!O!", &job, php_interface<JobDefinition>, &schedule, php_interface<Schedule>, &options,
               PhpClass<JobOptions>::entry);
  const Queue& queue = PhpClass<Queue>::get_me(ZEND_THIS);
  // Before any jsonSerialize() gets to run.
  queue.connector().validate_queue(queue);
  AttrList attrs = job_attrs(job, schedule, options);
  create_php_obj(return_value, queue.connector().queue_job(queue, std::move(attrs)));
}

JQ_METHOD(Queue, getJob) {
  zend_long id = 0;
  JQ_ARGUMENTS("l", &id);
  const Queue& queue = PhpClass<Queue>::get_me(ZEND_THIS);
  create_php_obj(return_value, queue.connector().get_job(id, &queue));
}

JQ_METHOD(Queue, getJobs) {
  ZEND_PARSE_PARAMETERS_NONE();
  list_jobs(return_value, PhpClass<Queue>::get_me(ZEND_THIS), std::nullopt);
}

JQ_METHOD(Queue, getJobsByName) {
  zend_string* name = nullptr;
  JQ_ARGUMENTS("S", &name);
  list_jobs(return_value, PhpClass<Queue>::get_me(ZEND_THIS), Tessary::view(name));
}

JQ_METHOD(Queue, cancelJob) {
  zend_object* object = nullptr;
  zend_long id = 0;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_OBJ_OF_CLASS_OR_LONG(object, PhpClass<Job>::entry, id)
  ZEND_PARSE_PARAMETERS_END();
  if (id < 0) throw Exception(Error::InvalidArgument, "Invalid $job value");
  Job* job = object ? &PhpClass<Job>::get_me(object) : nullptr;
  const Queue& queue = PhpClass<Queue>::get_me(ZEND_THIS);
  queue.connector().delete_job(queue, job ? job->id() : id);
  if (job) job->status = proto::JOB_STATUS_REMOVED;
}
