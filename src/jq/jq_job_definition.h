// What a job does: run a command line, or send an HTTP request. Request thread only.
//
// These are the client's only objects that hold PHP values. Each lives inside its PHP object and nowhere
// else, so the engine frees it whatever way the request ends.
#pragma once

#include <string>
#include <string_view>

#include "core/php/yval.h"
#include "jq/jq_attrs.h"

namespace Tessary::JQ {

// PHP values by name. Copies share the array until one of them changes. Any method can bail out.
class Variables {
 public:
  bool empty() const { return !array_.is_defined() || zend_hash_num_elements(Z_ARR_P(array_.get())) == 0; }

  // Can run the destructor of the value that it replaces.
  void set(zend_string* name, zval* value);

  // Fills `result` with an array for the script.
  void copy_to(zval* result) const;

  // A JSON object, or no string when there are no variables. Can run script code. Throws, naming the
  // variables by `what`, when they cannot be encoded.
  YentString to_json(std::string_view what) const;

  // Ignores whatever does not decode to an array.
  void from_json(const AttrValue& value);

  // For the cycle collector.
  zval* array() const { return array_.get(); }

 private:
  // Its keys are strings even where they look like numbers, or it could be encoded as a list.
  YVal array_;
};

class JobDefinition {
 public:
  enum class HttpMethod : uint8_t { Get, Post, Put, Undefined };
  enum class HttpContentType : uint8_t { Json, UrlEncoded, YentServer, Undefined };

  struct EncodedVariables {
    YentString body;
    YentString env;
    YentString args;
  };

  JobDefinition(const JobDefinition&) = delete;
  JobDefinition& operator=(const JobDefinition&) = default;

  // For a new definition. Can bail out.
  void from_protobuf(const proto::JobDef& message);

  // A step of its own, because it can run script code that never returns: no message should be under
  // construction meanwhile.
  EncodedVariables encode_variables() const;
  void to_protobuf(AttrList& attrs, const EncodedVariables& variables) const;

  void add_to(zend_get_gc_buffer* references) const;

  // Only for HTTP jobs. Declared first, to be destroyed last: its values' destructors can bail out.
  Variables body_vars;
  // Empty: none.
  std::string name;
  // The command line or the URL.
  std::optional<std::string> target;
  // The environment or the headers.
  Variables env_vars;

  // The rest is for HTTP jobs.
  HttpMethod method = HttpMethod::Undefined;
  HttpContentType content_type = HttpContentType::Undefined;
  Variables arg_vars;
  std::optional<std::string> raw_body;
  // As the daemon built it.
  std::optional<std::string> body;

 protected:
  explicit JobDefinition(proto::JobType type);
  ~JobDefinition();

 private:
  bool is_http() const { return type_ == proto::JOB_TYPE_HTTP; }
  const char* class_name() const { return is_http() ? "HttpJob" : "CliJob"; }

  proto::JobType type_;
};

class CliJob : public JobDefinition {
 public:
  CliJob() : JobDefinition(proto::JOB_TYPE_CLI) {}

  // Throws for what is no command line.
  void set_command(std::string_view command);
};

class HttpJob : public JobDefinition {
 public:
  HttpJob() : JobDefinition(proto::JOB_TYPE_HTTP) {}

  // Throws for what is no HTTP URL.
  void set_url(std::string_view url);
};

}  // namespace Tessary::JQ
