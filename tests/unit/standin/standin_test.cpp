// Runs the real program, and talks to it through the extension's own end of the link.

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "link/tessary_config.h"
#include "link/tessary_rpc_stubs.h"
#include "support/fake_daemon.h"

namespace {

using namespace support;
namespace php = orvane::rpc::php::v1;
using nlohmann::json;
using Tessary::Config;
using Tessary::rpc::Queue;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

class StandinTest : public testing::Test {
 protected:
  void TearDown() override {
    Queue::destroy_instance();
    Config::mshutdown();
  }

  void spawn(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), STANDIN_PATH);
    arguments.push_back(nullptr);
    write_file(err_, "");
    standin_.emplace([&] {
      if (freopen(out_.c_str(), "w", stdout) && dup2(fileno(fopen(err_.c_str(), "w")), STDERR_FILENO) >= 0) {
        execv(STANDIN_PATH, const_cast<char**>(arguments.data()));
      }
    });
  }

  void serve(std::vector<const char*> options) {
    options.insert(options.begin(), {"serve", "--listen", endpoint_.c_str()});
    spawn(options);
    ASSERT_TRUE(eventually([&] { return read_file(err_).ends_with('\n'); }));
    ASSERT_THAT(read_file(err_), StartsWith("listening on "));
    std::istringstream(read_file(err_).substr(13)) >> endpoint_;
  }

  Queue* link() { return Queue::ensure_instance({&context_, endpoint_, "host", "node"}); }

  // The lines printed for one request with this event.
  std::vector<std::string> report(const php::NotifyRequest& event) {
    const php::AsyncPhpServiceStub stub(link());
    EXPECT_TRUE(stub.RequestStart(1, {}).ok() && stub.Notify(1, event).ok() && stub.RequestEnd(1, {}).ok());
    EXPECT_TRUE(eventually([&] { return std::ranges::count(read_file(out_), '\n') == 3; }));
    EXPECT_EQ(standin_->end(SIGTERM), 0);
    std::vector<std::string> lines;
    std::ifstream file(out_);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  TempDir dir_;
  Context context_;
  const std::string out_ = dir_ / "out";
  const std::string err_ = dir_ / "err";
  const std::string config_ = dir_ / "config.json";
  std::string endpoint_ = "tcp://127.0.0.1:*";
  std::optional<Child> standin_;
};

TEST_F(StandinTest, JsonShowsEveryValueWithoutLoss) {
  serve({"--json"});
  php::NotifyRequest event;
  php::YentArray* array = event.mutable_rinit_data()->mutable_super_globals();
  const auto add = [&] { return array->add_elements()->mutable_value(); };
  add()->set_int_value(INT64_MIN);
  add()->set_double_value(1);
  add()->set_double_value(-INFINITY);
  add()->set_bool_value(false);
  add()->set_string_value(std::string("\"\\\n\0é😀", 10));
  for (const char* not_utf8 : {"\xff", "\xc3", "\xe0\x80\x80", "\xed\xa0\x80"})
    add()->set_string_value(not_utf8);
  for (int depth = 0; depth < 100; ++depth) array = add()->mutable_array_value();
  event.mutable_rinit_data()->mutable_info();

  const auto lines = report(event);
  const json line = json::parse(lines.at(1));
  EXPECT_EQ(line["method"], "orvane.rpc.php.v1.PhpService/Notify");
  EXPECT_EQ(line["request_id"], json::parse(lines.at(0))["request_id"]);
  const json& data = line["message"]["rinit_data"];
  EXPECT_EQ(data["info"].dump(), R"({"node_name":"","pid":0})");
  std::vector<std::string> values;
  for (const json& element : data["super_globals"]["elements"])
    values.push_back(element["value"].front().dump());
  EXPECT_THAT(values,
              ElementsAre("-9223372036854775808", "1.0", R"("-Infinity")", "false", R"("\"\\\n\u0000é😀")",
                          R"({"base64":"/w=="})", R"({"base64":"ww=="})", R"({"base64":"4ICA"})",
                          R"({"base64":"7aCA"})", HasSubstr(R"({"elements":[]})")));
}

TEST_F(StandinTest, PeopleGetOneShortLineAMessageWhateverCameBefore) {
  serve({});
  {
    zeromq::socket vandal;
    ASSERT_TRUE(vandal.open(context_, ZMQ_DEALER) && vandal.connect(endpoint_));
    for (const std::string_view frame : {"", "\xff\xff", "\x12\x02\x08\x09"})
      vandal.send({frame.data(), frame.size()});
    for (const uint32_t method : {0U, UINT32_MAX, Tessary::rpc::QueuedElement::kRequestEnd}) {
      orvane::wire::v1::Envelope envelope;
      envelope.mutable_rpc_request()->set_one_way(1);
      envelope.mutable_rpc_request()->set_method_id(method);
      envelope.mutable_rpc_request()->set_payload("\xff");
      const std::string bytes = envelope.SerializeAsString();
      vandal.send({bytes.data(), bytes.size()});
    }
    ASSERT_TRUE(eventually([&] { return read_file(err_).find("malformed") != std::string::npos; }));
  }
  php::NotifyRequest event;
  event.mutable_rinit_data()->mutable_request()->set_method("GET");
  event.mutable_rinit_data()->mutable_request()->set_url("/a?lumotok=secret&\n\x1b[2J" +
                                                         std::string(5000, 'x'));
  EXPECT_THAT(report(event),
              ElementsAre("#1 request started",
                          testing::MatchesRegex(R"(#1 GET /a\?lumotok=\.\.\.&  \[2Jx{1,200}\.\.\.)"),
                          "#1 request ended"));
}

TEST_F(StandinTest, PushesTheFileWhenItChangesAndUnderAHigherIdAfterARestart) {
  endpoint_ = "ipc://" + dir_ / "daemon";
  write_file(config_,
             R"({"n": {"list": [1, {"b": 2, "a": 3}], "text": "t", "int": 5, "on": true, "real": 0.5}})");
  serve({"--config", config_.c_str()});
  Config::minit(dir_.path());
  Config& config = *Config::instance();
  link();
  const auto text_becomes = [&](const char* text) {
    return eventually([&] { return config.get_value("n", "text") == YVariant(text); });
  };
  ASSERT_TRUE(text_becomes("t"));
  EXPECT_EQ(config.get_value("n", "list"), YVariant::createJson(R"([1,{"b":2,"a":3}])"));
  EXPECT_EQ(config.get_value("n", "int"), YVariant(int64_t{5}));
  EXPECT_EQ(config.get_value("n", "on"), YVariant(true));
  EXPECT_EQ(config.get_value("n", "real"), YVariant(0.5));

  write_file(config_, R"({"n": )");
  ASSERT_TRUE(eventually([&] { return read_file(err_).find("keeping") != std::string::npos; }));
  write_file(config_, R"({"n": {"text": "changed"}})");
  ASSERT_TRUE(text_becomes("changed"));
  EXPECT_EQ(config.get_value("n", "int"), YVariant());

  standin_->end(SIGKILL);
  write_file(config_, R"({"n": {"text": "restarted"}})");
  serve({"--config", config_.c_str()});
  EXPECT_TRUE(text_becomes("restarted"));
  EXPECT_EQ(standin_->end(SIGINT), 0);
}

TEST_F(StandinTest, RefusesToStartWrongly) {
  write_file(config_, R"({"n": 1})");
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{}, "usage"},
      {{"serve"}, "usage"},
      {{"serve", "--listen"}, "usage"},
      {{"serve", "--listen", "nonsense"}, "cannot listen on nonsense"},
      {{"serve", "--listen", endpoint_.c_str(), "--config", "/absent"}, "cannot read /absent"},
      {{"serve", "--listen", endpoint_.c_str(), "--config", config_.c_str()}, "expected {"},
      {{"token"}, "usage"},
      {{"token", "--key", config_.c_str()}, "cannot read a key"},
  };
  for (const auto& [arguments, message] : cases) {
    spawn(arguments);
    const int status = standin_->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << message;
    EXPECT_THAT(read_file(err_), HasSubstr(message));
  }
}

}  // namespace
