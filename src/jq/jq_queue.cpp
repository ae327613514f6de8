#include "jq/jq_queue.h"

#include "jq/jq_exception.h"
#include "ycommon/ylogger.h"

namespace Tessary::JQ {

Queue::Queue() {
  YLOG(Verbose, "Queue {} instance uninitialized", fmt::ptr(this));
}

Queue::Queue(Connector& connector, const proto::Queue& message)
    : status(enumerator(message.status(), Status::Deleted).value_or(Status::Unknown)),
      name(message.id().name()),
      id(message.id().id()),
      definition(message.attrs()),
      connector_(&connector) {
  YLOG(Verbose, "Queue {} instance ({}) created with 0mq connector {}", fmt::ptr(this), name,
       fmt::ptr(connector_));
}

Queue::~Queue() {
  YLOG(Verbose, "JobQueue::Queue instance {} destroyed", fmt::ptr(this));
}

Connector& Queue::connector() const {
  if (!connector_) throw Exception(Error::NotInitialized, "The Queue has no Job Queue connection");
  return *connector_;
}

}  // namespace Tessary::JQ
