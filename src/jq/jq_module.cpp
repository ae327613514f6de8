#include "jq/jq_module.h"

#include "jq/jq_job_definition.h"
#include "jq/jq_schedule.h"
#include "jq/jq_zmq.h"
#include "jq/php/jq_php_class.h"

// These need the headers above.
#include <ext/spl/spl_exceptions.h>

#include "jq/php/jobqueue_arginfo.h"

namespace Tessary::JQ {
namespace {

// An object of a script's class would have no native object behind it.
int refuse_user_class(zend_class_entry* interface, zend_class_entry* implementation) {
  if (implementation->type == ZEND_USER_CLASS) {
    zend_error(E_ERROR, "%s interface can't be implemented by user classes", ZSTR_VAL(interface->name));
  }
  return SUCCESS;
}

zend_class_entry* sealed(zend_class_entry* interface) {
  interface->interface_gets_implemented = refuse_user_class;
  return interface;
}

void register_exceptions() {
  zend_class_entry* const runtime = spl_ce_RuntimeException;
  exception_class(Error::Other) = register_class_Orvane_JobQueue_Exception_Other(runtime);
  exception_class(Error::InvalidArgument) =
      register_class_Orvane_JobQueue_Exception_InvalidArgument(spl_ce_InvalidArgumentException);
  exception_class(Error::InvalidMethod) = register_class_Orvane_JobQueue_Exception_InvalidMethod(runtime);
  exception_class(Error::NotInitialized) = register_class_Orvane_JobQueue_Exception_NotInitialized(runtime);
  exception_class(Error::NetworkError) = register_class_Orvane_JobQueue_Exception_NetworkError(runtime);
  exception_class(Error::Timeout) = register_class_Orvane_JobQueue_Exception_Timeout(runtime);
  exception_class(Error::ServerError) = register_class_Orvane_JobQueue_Exception_ServerError(runtime);
}

void register_classes() {
  PhpClass<JobQueue>::bind(register_class_Orvane_JobQueue_JobQueue());

  zend_class_entry* const schedule = sealed(register_class_Orvane_JobQueue_Schedule());
  php_interface<Schedule> = schedule;
  PhpClass<ScheduledTime>::bind(register_class_Orvane_JobQueue_ScheduledTime(schedule));
  PhpClass<RecurringSchedule>::bind(register_class_Orvane_JobQueue_RecurringSchedule(schedule));

  PhpClass<JobOptions>::bind(register_class_Orvane_JobQueue_JobOptions());
  PhpClass<QueueDefinition>::bind(register_class_Orvane_JobQueue_QueueDefinition());
  PhpClass<Queue>::bind(register_class_Orvane_JobQueue_Queue());
  PhpClass<Job>::bind(register_class_Orvane_JobQueue_Job());

  zend_class_entry* const definition = sealed(register_class_Orvane_JobQueue_JobDefinition());
  php_interface<JobDefinition> = definition;
  PhpClass<HttpJob>::bind(register_class_Orvane_JobQueue_HTTPJob(definition));
  PhpClass<CliJob>::bind(register_class_Orvane_JobQueue_CLIJob(definition));
}

}  // namespace

Module::Module(Globals& globals) : connectors_(std::make_unique<ConnectorHandler>(globals)) {
  instance_ = this;
  register_exceptions();
  register_classes();
}

Module::~Module() {
  instance_ = nullptr;
}

}  // namespace Tessary::JQ
