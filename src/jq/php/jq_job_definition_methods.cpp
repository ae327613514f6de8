// The methods of CLIJob and HTTPJob. Where the two have the same one, the stub file makes HTTPJob's an alias.

#include <algorithm>

#include "jq/php/jq_php_class.h"
#include "jq/php/jq_php_values.h"
#include "ycommon/yutils.h"

using namespace Tessary::JQ;
using Tessary::view;

JobDefinition& Tessary::JQ::job_definition_of(const zval* object) {
  if (PhpClass<CliJob>::is_class_of(object)) return PhpClass<CliJob>::get_me(object);
  return PhpClass<HttpJob>::get_me(object);
}

namespace {

using HttpMethod = JobDefinition::HttpMethod;
using HttpContentType = JobDefinition::HttpContentType;

// By HttpMethod.
constexpr const char* kMethodNames[] = {"get", "post", "put", "undef"};

// A refused text as a message shows it: a long one cut before a character that would not fit, and its control
// bytes and backslashes escaped, so that it can neither flood a log nor forge its lines, and no byte reads as
// an escape.
std::string shown(std::string_view text) {
  constexpr size_t kShownBytes = 64;
  const auto continues = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80; };
  size_t cut = std::min(text.size(), kShownBytes);
  // A UTF-8 character has at most three bytes after its first.
  for (int back = 0; back < 3 && cut < text.size() && continues(cut); ++back) --cut;
  std::string out;
  for (const char c : text.substr(0, cut)) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += byte < 0x20 || byte == 0x7f ? fmt::format("\\x{:02x}", byte) : std::string(1, c);
    }
  }
  if (cut < text.size()) out += "...";
  return out;
}

HttpMethod parse_method(std::string_view text) {
  for (const HttpMethod method : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Put}) {
    if (YUtils::equals_ignore_case(text, kMethodNames[static_cast<size_t>(method)])) return method;
  }
  throw Exception(Error::InvalidArgument, fmt::format("Invalid $method '{}'", shown(text)));
}

HttpContentType parse_content_type(zend_long number) {
  const std::optional<HttpContentType> type = enumerator(number, HttpContentType::YentServer);
  if (!type) throw Exception(Error::InvalidMethod, "Invalid $contentType value");
  return *type;
}

HttpJob& job_with_body(const zval* object) {
  HttpJob& job = PhpClass<HttpJob>::get_me(object);
  if (job.method == HttpMethod::Get) throw Exception(Error::InvalidMethod, "Job does not accept body params");
  return job;
}

void set_text_variable(INTERNAL_FUNCTION_PARAMETERS, Variables& variables) {
  zend_string* name = nullptr;
  zend_string* text = nullptr;
  JQ_ARGUMENTS("SS", &name, &text);
  zval value;
  ZVAL_STR(&value, text);
  variables.set(name, &value);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

}  // namespace

JQ_METHOD(CLIJob, __construct) {
  zend_string* command = nullptr;
  JQ_ARGUMENTS("S", &command);
  PhpClass<CliJob>::get_me(ZEND_THIS).set_command(view(command));
}

JQ_METHOD(CLIJob, getName) {
  ZEND_PARSE_PARAMETERS_NONE();
  const std::string& name = job_definition_of(ZEND_THIS).name;
  if (!name.empty()) return_text(return_value, &name);
}

JQ_METHOD(CLIJob, setName) {
  zend_string* name = nullptr;
  JQ_ARGUMENTS("|S!", &name);
  job_definition_of(ZEND_THIS).name = view(name);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(CLIJob, getCommand) {
  ZEND_PARSE_PARAMETERS_NONE();
  return_text(return_value, job_definition_of(ZEND_THIS).target);
}

JQ_METHOD(CLIJob, setEnv) {
  set_text_variable(INTERNAL_FUNCTION_PARAM_PASSTHRU, job_definition_of(ZEND_THIS).env_vars);
}

JQ_METHOD(CLIJob, getEnv) {
  ZEND_PARSE_PARAMETERS_NONE();
  job_definition_of(ZEND_THIS).env_vars.copy_to(return_value);
}

JQ_METHOD(HTTPJob, __construct) {
  zend_string* url = nullptr;
  zend_string* method_name = nullptr;
  auto type_number = static_cast<zend_long>(HttpContentType::Json);
  JQ_ARGUMENTS("S|Sl", &url, &method_name, &type_number);
  const HttpMethod method = method_name ? parse_method(view(method_name)) : HttpMethod::Post;
  const HttpContentType content_type = parse_content_type(type_number);
  HttpJob& job = PhpClass<HttpJob>::get_me(ZEND_THIS);
  job.set_url(view(url));
  job.method = method;
  job.content_type = content_type;
}

JQ_METHOD(HTTPJob, setUrl) {
  zend_string* url = nullptr;
  JQ_ARGUMENTS("S", &url);
  PhpClass<HttpJob>::get_me(ZEND_THIS).set_url(view(url));
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(HTTPJob, getMethod) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_STRING(kMethodNames[static_cast<size_t>(PhpClass<HttpJob>::get_me(ZEND_THIS).method)]);
}

JQ_METHOD(HTTPJob, setMethod) {
  zend_string* method = nullptr;
  JQ_ARGUMENTS("S", &method);
  PhpClass<HttpJob>::get_me(ZEND_THIS).method = parse_method(view(method));
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(HTTPJob, getContentType) {
  ZEND_PARSE_PARAMETERS_NONE();
  RETURN_LONG(static_cast<zend_long>(PhpClass<HttpJob>::get_me(ZEND_THIS).content_type));
}

JQ_METHOD(HTTPJob, setContentType) {
  zend_long number = 0;
  JQ_ARGUMENTS("l", &number);
  PhpClass<HttpJob>::get_me(ZEND_THIS).content_type = parse_content_type(number);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(HTTPJob, addQueryStringArgument) {
  set_text_variable(INTERNAL_FUNCTION_PARAM_PASSTHRU, PhpClass<HttpJob>::get_me(ZEND_THIS).arg_vars);
}

JQ_METHOD(HTTPJob, getQueryStringArguments) {
  ZEND_PARSE_PARAMETERS_NONE();
  PhpClass<HttpJob>::get_me(ZEND_THIS).arg_vars.copy_to(return_value);
}

JQ_METHOD(HTTPJob, addBodyParam) {
  zend_string* key = nullptr;
  zval* value = nullptr;
  JQ_ARGUMENTS("Sz", &key, &value);
  HttpJob& job = job_with_body(ZEND_THIS);
  if (job.raw_body) throw Exception(Error::InvalidMethod, "setRawBody() is already called");
  job.body_vars.set(key, value);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(HTTPJob, setRawBody) {
  zend_string* content = nullptr;
  JQ_ARGUMENTS("S", &content);
  HttpJob& job = job_with_body(ZEND_THIS);
  if (!job.body_vars.empty()) throw Exception(Error::InvalidMethod, "addBodyParam() is already called");
  job.raw_body = view(content);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(HTTPJob, getBody) {
  ZEND_PARSE_PARAMETERS_NONE();
  const HttpJob& job = PhpClass<HttpJob>::get_me(ZEND_THIS);
  if (job.method == HttpMethod::Get) RETURN_EMPTY_STRING();
  if (!job.body && (job.raw_body || !job.body_vars.empty()))
    throw Exception(Error::InvalidMethod, "Job is not queued");
  return_text(return_value, job.body);
}
