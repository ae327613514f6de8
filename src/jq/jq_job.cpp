#include "jq/jq_job.h"

#include "jq/jq_exception.h"
#include "ycommon/ylogger.h"

namespace Tessary::JQ {

Job::Job() {
  YLOG(Verbose, "Job {} created uninitialized", fmt::ptr(this));
}

Job::Job(Connector& connector, proto::Job&& reply)
    : status(enumerator(reply.status(), proto::JobStatus_MAX)),
      message(std::move(reply)),
      connector_(&connector) {
  YLOG(Verbose, "Job {} created initialized from 0mq", fmt::ptr(this));
}

Job::~Job() {
  YLOG(Verbose, "Job {} destroyed", fmt::ptr(this));
}

Connector& Job::connector() const {
  if (!connector_) throw Exception(Error::NotInitialized, "The Job has no Job Queue connection");
  return *connector_;
}

}  // namespace Tessary::JQ
