// The methods of JobQueue.

#include "core/php/yval.h"
#include "jq/jq_module.h"
#include "jq/jq_zmq.h"
#include "jq/php/jq_php_class.h"

using namespace Tessary::JQ;
using Tessary::view;

namespace {

Connector& connector_of(const zval* job_queue) {
  return PhpClass<JobQueue>::get_me(job_queue).connector();
}

}  // namespace

JQ_METHOD(JobQueue, __construct) {
  zend_string* given = nullptr;
  JQ_ARGUMENTS("|S!", &given);
  std::optional<std::string_view> endpoint;
  if (given && ZSTR_VAL(given)[0] != '\0') endpoint = view(given);
  PhpClass<JobQueue>::get_me(ZEND_THIS).init(Module::connectors().get_connector(endpoint));
}

JQ_METHOD(JobQueue, getQueues) {
  const std::vector<Queue> queues = connector_of(ZEND_THIS).get_queues();
  unwinding([&] { array_init_size(return_value, queues.size()); });
  for (const Queue& queue : queues) {
    zval object;
    create_php_obj(&object, queue);
    unwinding([&] { add_index_zval(return_value, queue.id, &object); });
  }
}

JQ_METHOD(JobQueue, getDefaultQueue) {
  create_php_obj(return_value, connector_of(ZEND_THIS).get_default_queue());
}

JQ_METHOD(JobQueue, getQueue) {
  zend_string* name = nullptr;
  JQ_ARGUMENTS("S", &name);
  create_php_obj(return_value, connector_of(ZEND_THIS).get_queue(view(name)));
}

JQ_METHOD(JobQueue, hasQueue) {
  zend_string* name = nullptr;
  JQ_ARGUMENTS("S", &name);
  RETURN_BOOL(connector_of(ZEND_THIS).has_queue(view(name)));
}

JQ_METHOD(JobQueue, addQueue) {
  zend_string* name = nullptr;
  zval* given = nullptr;
  JQ_ARGUMENTS("S|O!", &name, &given, PhpClass<QueueDefinition>::entry);
  const QueueDefinition* definition = given ? &PhpClass<QueueDefinition>::get_me(given) : nullptr;
  create_php_obj(return_value, connector_of(ZEND_THIS).create_queue(view(name), definition));
}

JQ_METHOD(JobQueue, modifyQueue) {
  zend_object* queue = nullptr;
  zend_string* given_name = nullptr;
  zend_object* definition = nullptr;
  ZEND_PARSE_PARAMETERS_START(2, 2)
  Z_PARAM_OBJ_OF_CLASS_OR_STR(queue, PhpClass<Queue>::entry, given_name)
  Z_PARAM_OBJ_OF_CLASS(definition, PhpClass<QueueDefinition>::entry)
  ZEND_PARSE_PARAMETERS_END();
  const std::string_view name = queue ? PhpClass<Queue>::get_me(queue).name : view(given_name);
  create_php_obj(return_value,
                 connector_of(ZEND_THIS).modify_queue(name, PhpClass<QueueDefinition>::get_me(definition)));
}

JQ_METHOD(JobQueue, deleteQueue) {
  zend_object* queue = nullptr;
  zend_string* name = nullptr;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_OBJ_OF_CLASS_OR_STR(queue, PhpClass<Queue>::entry, name)
  ZEND_PARSE_PARAMETERS_END();
  if (queue) {
    connector_of(ZEND_THIS).delete_queue(PhpClass<Queue>::get_me(queue));
  } else {
    connector_of(ZEND_THIS).delete_queue(view(name));
  }
}
