/*
 * Builds the whole text of a notification or a trace, then write_line writes it with its newline
 * and flushes. In JSON mode each is one object on one line; otherwise the request's label leads.
 */
#include "standin/printer.h"

#include <fmt/format.h>

#include <cstdio>

#include "standin/describe.h"
#include "standin/json.h"
#include "standin/trace_text.h"
#include "ycommon/yexception.h"

namespace standin {

void Printer::print(const Notification& notification) const {
  if (!json_) return write_line(fmt::format("{} {}", label(notification.request_id), describe(notification)));
  // The object stays open here, for the message to be appended and the last brace to close it.
  std::string line = fmt::format(R"({{"method": "{}", "request_id": {}, "message": )", notification.method,
                                 notification.request_id);
  append_json(line, notification.message);
  line += '}';
  write_line(std::move(line));
}

void Printer::print(uint64_t request_id, const UploadedTrace& trace) const {
  // The trace is decoded while the line is being built, so one that fails midway prints only its
  // error, never its first records.
  try {
    write_line(json_ ? fmt::format(R"({{"request_id": {}, "trace": {}}})", request_id, trace_as_json(trace))
                     : fmt::format("{} code trace:{}", label(request_id), trace_as_tree(trace)));
  } catch (const YException& error) {
    write_line(json_ ? fmt::format(R"({{"request_id": {}, "trace_error": "{}"}})", request_id, error.what())
                     : fmt::format("{} invalid code trace: {}", label(request_id), error.what()));
  }
}

// Ids are long, so people see the requests of this run counted from 1.
std::string Printer::label(uint64_t request_id) const {
  // With a first id of 1000, request 1002 is #3. A lower id is shown as it is, since the unsigned
  // subtraction would wrap.
  return fmt::format("#{}",
                     request_id >= first_request_id_ ? request_id - first_request_id_ + 1 : request_id);
}

void Printer::write_line(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace standin
