/*
 * Gathers facts about the build, tests the link to the daemon unless told not to, and gives the
 * same rows out as a printed table, a PHP array or both. exec() starts the list with info(),
 * connection() appends the outcome of the test, and print() and to_array() only read it. A failed
 * call travels as a YException from timed() to connection(), which turns it into rows. The list is
 * C++ memory, so exec() holds back an engine bailout until it is freed.
 */
#include "extension/orvane_info.h"

#include <ext/standard/info.h>

#include <variant>
#include <vector>

#include "core/php/tessary_guard.h"
#include "core/tessary_globals.h"
#include "core/tessary_settings.h"
#include "core/tessary_version.h"
#include "link/tessary_config.h"
#include "ycommon/yexception.h"
#include "ycommon/ylogger.h"
#include "yrpc/stubs.h"

namespace Orvane::Info {

namespace {

namespace config = orvane::rpc::config::v1;
using namespace std::chrono_literals;

// One fact, as the table shows it and as the array holds it.
struct Row {
  // Not copied, and neither is the key: both must outlive the row, as string literals do.
  const char* label;
  std::string text;
  // Null for a row that is only printed.
  const char* key;
  // Unless it is the text.
  std::variant<std::monostate, bool, zend_long, double> value{};
  // Matters to print() alone.
  bool heading = false;
};

using Report = std::vector<Row>;

Row number(const char* label, const char* key, zend_long value) {
  return {label, fmt::to_string(value), key, value};
}

std::string version_text(int major, int minor, int patch) {
  return fmt::format("{}.{}.{}", major, minor, patch);
}

// The library loaded now, which may differ from the headers compiled against.
std::string zmq_runtime_version_string() {
  int major = 0, minor = 0, patch = 0;
  zmq_version(&major, &minor, &patch);
  return version_text(major, minor, patch);
}

// Counts on ticks of a nanosecond. Milliseconds and microseconds begin at half a unit, seconds at
// a whole one: 750 µs gives "0.750 ms", 320 µs "320.000 µs", and 900 ms stays "900.000 ms".
std::string round_trip_text(YTime::Duration time) {
  const auto nanoseconds = static_cast<double>(time.count());
  if (time >= 1s) return fmt::format("{:.3f} s", nanoseconds / 1e9);
  if (time >= 500us) return fmt::format("{:.3f} ms", nanoseconds / 1e6);
  if (time >= 500ns) return fmt::format("{:.3f} µs", nanoseconds / 1e3);
  return fmt::format("{} ns", time.count());
}

Report info() {
  // Packs three numbers into one: 3021012 splits below into 3, 21 and 12.
  constexpr int kProtobuf = GOOGLE_PROTOBUF_VERSION;
  const char* endpoint = Tessary::settings.daemon_uri;
  // The last row has a key only while the features are enabled; otherwise the array lacks
  // config_id.
  return {
      {"Orvane version", Tessary::kVersion, "version", {}, true},
      {"Build hash", Tessary::kBuildHash, "build_hash"},
      number("yent-rpc API", "yentrpc_api", orvane::rpc::kApiVersion),
      {"Daemon REQ/REP endpoint", endpoint ? endpoint : "<none>", "daemon_uri"},
      {"ZeroMQ (compiled)", version_text(ZMQ_VERSION_MAJOR, ZMQ_VERSION_MINOR, ZMQ_VERSION_PATCH),
       "zeromq_compiled"},
      {"ZeroMQ (runtime)", zmq_runtime_version_string(), "zeromq_runtime"},
      {"Protocol Buffers (compiled)",
       version_text(kProtobuf / 1000000, kProtobuf / 1000 % 1000, kProtobuf % 1000), "protobuf_compiled"},
      Tessary::settings.enabled ? number("Config ID", "config_id", Tessary::Config::instance()->id())
                                : Row{"Config ID", "not available for this SAPI", nullptr},
  };
}

// Throws when the call fails.
template <typename Call>
YTime::Duration timed(std::string_view failure, Call&& call) {
  YTime::Timer timer;
  timer.start();
  const orvane::rpc::Status status = call();
  // The text ends up in the "Daemon error" row.
  if (!status.ok()) throw YException(fmt::format("{}: {}", failure, status.message));
  return timer.stop();
}

Report test_link(orvane::transport::Client* client) {
  if (!client) {
    YLOG(Error, "yent-rpc transport client is not initialized");
    throw YException("not initialized");
  }
  const config::ConfigServiceStub stub(*client);
  config::GetUuidResponse uuid;
  config::GetIdResponse id;
  // Each later call is averaged with the result so far, so the ping and GetUuid count a quarter
  // each and GetId half: 4, 2 and 1 ms give 3 and then 2 ms.
  YTime::Duration time = timed("failed to connect to daemon", [&] { return client->ping(); });
  time = (time + timed("failed to get config ID", [&] { return stub.GetUuid({}, uuid); })) / 2;
  time = (time + timed("failed to get config ID", [&] { return stub.GetId({}, id); })) / 2;
  return {
      {"Daemon connection", "OK", "daemon_connection", true, true},
      {"Round-trip time", round_trip_text(time), "daemon_rtt_ms", YTime::to_milliseconds(time)},
      number("Negotiated API version", "negotiated_api_version", client->api_version()),
      {"Daemon UUID", uuid.uuid(), "daemon_uuid"},
      number("Daemon config ID", "daemon_config_id", static_cast<uint32_t>(id.id())),
  };
}

bool connection(Report& report) {
  try {
    // test_link() returns its list whole or throws, so a failure leaves none of its rows in the
    // report.
    for (Row& row : test_link(Tessary::Globals::instance()->client.get())) report.push_back(std::move(row));
    return true;
  } catch (const YException& error) {
    // The same key as on success, so that a script can test daemon_connection either way.
    report.push_back({"Daemon connection", "FAIL", "daemon_connection", false, true});
    report.push_back({"Daemon error", error.what(), "daemon_error"});
    return false;
  }
}

void print(const Report& report) {
  // The page collects in an output buffer of its own, which php_output_end() passes on.
  php_output_start_default();
  if (sapi_module.phpinfo_as_text) {
    PUTS("orvaneinfo()");
  } else {
    php_print_info_htmlhead();
  }
  php_info_print_table_start();
  for (const Row& row : report) {
    (row.heading ? php_info_print_table_header : php_info_print_table_row)(2, row.label, row.text.c_str());
  }
  php_info_print_table_end();
  // Closes what php_print_info_htmlhead() opened.
  if (!sapi_module.phpinfo_as_text) PUTS("</div></body></html>");
  php_output_end();
}

void to_array(const Report& report, zval* array) {
  array_init(array);
  for (const Row& row : report) {
    if (!row.key) continue;
    if (const auto* flag = std::get_if<bool>(&row.value)) {
      add_assoc_bool(array, row.key, *flag);
    } else if (const auto* integer = std::get_if<zend_long>(&row.value)) {
      add_assoc_long(array, row.key, *integer);
    } else if (const auto* real = std::get_if<double>(&row.value)) {
      add_assoc_double(array, row.key, *real);
    } else {
      // Reached by rows without a value of their own, whose text is the value.
      add_assoc_stringl(array, row.key, row.text.data(), row.text.size());
    }
  }
}

}  // namespace

void exec(Flags flags, zval* result) {
  Report report = info();
  // With NO_PING the daemon is not called and the link counts as working.
  const bool link_works = flags.has(Flag::NO_PING) || connection(report);
  // Stands unless to_array() replaces it; a bool owns no memory that this could leak.
  ZVAL_BOOL(result, link_works);

  // Output bails out when the client has hung up.
  const bool bailed_out = Tessary::bails_out([&] {
    if (flags.has(Flag::ARRAY)) to_array(report, result);
    if (flags.has(Flag::PRINT)) print(report);
  });
  // zend_bailout() jumps out without running destructors, so the rows have to be freed before it.
  report = Report();
  if (bailed_out) zend_bailout();
}

}  // namespace Orvane::Info
