#include "standin/printer.h"

#include <fmt/format.h>

#include <cstdio>

#include "standin/describe.h"
#include "standin/json.h"

namespace standin {

void Printer::print(const Notification& notification) const {
  if (!json_) return write_line(fmt::format("{} {}", label(notification.request_id), describe(notification)));
  std::string line = fmt::format(R"({{"method": "{}", "request_id": {}, "message": )", notification.method,
                                 notification.request_id);
  append_json(line, notification.message);
  line += '}';
  write_line(std::move(line));
}

// Ids are long, so people see the requests of this run counted from 1.
std::string Printer::label(uint64_t request_id) const {
  return fmt::format("#{}",
                     request_id >= first_request_id_ ? request_id - first_request_id_ + 1 : request_id);
}

void Printer::write_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace standin
