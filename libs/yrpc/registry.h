// The numbers by which methods are called on the wire. Constants only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace orvane::rpc {

inline constexpr uint32_t kApiVersion = 20260313;

class Registry {
 public:
  // A method's id is its place here, from 1. Daemons rely on the ids: add at the end only.
  static constexpr std::array<std::string_view, 41> kPaths = {
      "orvane.rpc.v1.DaemonService/Login",
      "orvane.rpc.v1.DaemonService/GetInfo",
      "orvane.rpc.v1.DaemonService/Ping",
      "orvane.rpc.config.v1.ConfigService/GetUuid",
      "orvane.rpc.config.v1.ConfigService/GetId",
      "orvane.rpc.config.v1.ConfigService/ListNamespaces",
      "orvane.rpc.config.v1.ConfigService/ListKeys",
      "orvane.rpc.config.v1.ConfigService/GetValues",
      "orvane.rpc.config.v1.ConfigService/GetValue",
      "orvane.rpc.config.v1.ConfigService/SetValue",
      "orvane.rpc.php.v1.PhpService/GetRequestId",
      "orvane.rpc.php.v1.PhpService/RequestStart",
      "orvane.rpc.php.v1.PhpService/Notify",
      "orvane.rpc.php.v1.PhpService/RequestEnd",
      "orvane.rpc.codetrace.v1.CodetraceService/Notify",
      "orvane.rpc.codetrace.v1.CodetraceService/Upload",
      "orvane.rpc.monitor.v1.MonitorService/Notify",
      "orvane.rpc.lumo.v1.LumoService/Notify",
      "orvane.rpc.jobqueue.v1.JobQueueService/HasQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/GetQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/GetDefaultQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/GetQueues",
      "orvane.rpc.jobqueue.v1.JobQueueService/IsQueueSuspended",
      "orvane.rpc.jobqueue.v1.JobQueueService/SuspendQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/ResumeQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/AreQueuesSuspended",
      "orvane.rpc.jobqueue.v1.JobQueueService/SuspendAllQueues",
      "orvane.rpc.jobqueue.v1.JobQueueService/ResumeAllQueues",
      "orvane.rpc.jobqueue.v1.JobQueueService/CreateQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/ModifyQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/DeleteQueue",
      "orvane.rpc.jobqueue.v1.JobQueueService/HasJob",
      "orvane.rpc.jobqueue.v1.JobQueueService/GetJob",
      "orvane.rpc.jobqueue.v1.JobQueueService/GetJobs",
      "orvane.rpc.jobqueue.v1.JobQueueService/ScheduleJob",
      "orvane.rpc.jobqueue.v1.JobQueueService/ModifyJob",
      "orvane.rpc.jobqueue.v1.JobQueueService/DeleteJob",
      "orvane.rpc.jobqueue.v1.JobQueueService/SuspendJob",
      "orvane.rpc.jobqueue.v1.JobQueueService/ResumeJob",
      "orvane.rpc.jobqueue.v1.JobQueueService/IsJobSuspended",
      "orvane.rpc.jobqueue.v1.JobQueueService/RunNow",
  };

  // 0 for an unknown path.
  static constexpr uint32_t method_id_from_name(std::string_view path) {
    for (uint32_t i = 0; i < kPaths.size(); ++i) {
      if (kPaths[i] == path) return i + 1;
    }
    return 0;
  }

  // Empty for an unknown id.
  static constexpr std::string_view name_from_method_id(uint32_t id) {
    return id >= 1 && id <= kPaths.size() ? kPaths[id - 1] : std::string_view();
  }
};

// A parameter that is written as a method's path and costs no lookup at run time.
struct Method {
  consteval Method(const char* path) : id(Registry::method_id_from_name(path)) {}

  uint32_t id;
};

}  // namespace orvane::rpc
