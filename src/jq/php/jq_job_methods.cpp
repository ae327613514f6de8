// The methods of Job.

#include "jq/jq_zmq.h"
#include "jq/php/jq_php_class.h"
#include "jq/php/jq_php_values.h"

using namespace Tessary::JQ;

namespace {

const proto::Job& message_of(const zval* job) {
  return PhpClass<Job>::get_me(job).message;
}

}  // namespace

JQ_METHOD(Job, getQueueName) {
  ZEND_PARSE_PARAMETERS_NONE();
  return_text(return_value, &message_of(ZEND_THIS).id().queue().name());
}

JQ_METHOD(Job, getId) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_LONG(PhpClass<Job>::get_me(ZEND_THIS).id());
}

JQ_METHOD(Job, getJobDefinition) {
  ZEND_PARSE_PARAMETERS_NONE();
  if (!message_of(ZEND_THIS).has_definition()) return;
  const proto::JobDef& definition = message_of(ZEND_THIS).definition();
  const std::optional<proto::JobType> type = enumerator(definition.type(), proto::JobType_MAX);
  if (type == proto::JOB_TYPE_HTTP) PhpClass<HttpJob>::instantiate(return_value).from_protobuf(definition);
  if (type == proto::JOB_TYPE_CLI) PhpClass<CliJob>::instantiate(return_value).from_protobuf(definition);
}

JQ_METHOD(Job, getSchedule) {
  ZEND_PARSE_PARAMETERS_NONE();
  const std::optional<Schedule> schedule = schedule_of(message_of(ZEND_THIS));
  if (!schedule) throw Exception(Error::NotInitialized, "The Job is not properly initialized");
  std::visit([&](const auto& held) { create_php_obj(return_value, held); }, *schedule);
}

JQ_METHOD(Job, getJobOptions) {
  ZEND_PARSE_PARAMETERS_NONE();
  create_php_obj(return_value,
                 JobOptions(message_of(ZEND_THIS).definition().attrs(), JobOptions::Keys::OfJob));
}

JQ_METHOD(Job, getStatus) {
  ZEND_PARSE_PARAMETERS_NONE();
  return_number(return_value, PhpClass<Job>::get_me(ZEND_THIS).status);
}

JQ_METHOD(Job, getRetryCount) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_LONG(message_of(ZEND_THIS).run_info().retry_count());
}

JQ_METHOD(Job, getOutput) {
  ZEND_PARSE_PARAMETERS_NONE();
  const proto::JobRunInfo& run = message_of(ZEND_THIS).run_info();
  if (run.has_output()) return_text(return_value, &run.output());
}

JQ_METHOD(Job, getCreationTime) {
  ZEND_PARSE_PARAMETERS_NONE();
  create_php_date_time_immutable(return_value, to_time(message_of(ZEND_THIS).creation_time()));
}

JQ_METHOD(Job, getScheduledTime) {
  ZEND_PARSE_PARAMETERS_NONE();
  create_php_date_time_immutable(return_value, to_time(message_of(ZEND_THIS).run_info().scheduled_time()));
}

JQ_METHOD(Job, getCompletionTime) {
  ZEND_PARSE_PARAMETERS_NONE();
  create_php_date_time_immutable(return_value, to_time(message_of(ZEND_THIS).run_info().completion_time()));
}

JQ_METHOD(Job, refresh) {
  ZEND_PARSE_PARAMETERS_NONE();
  Job& job = PhpClass<Job>::get_me(ZEND_THIS);
  job = job.connector().get_job(job.id(), nullptr);
}
