#include "jq/jq_job_definition.h"

#include <re2/re2.h>

#include "core/php/engine_json.h"
#include "jq/jq_exception.h"
#include "ycommon/ycmd_line.h"
#include "ycommon/ylogger.h"

namespace Tessary::JQ {
namespace {

template <typename E>
E read_enumeration(const AttrValue& value) {
  return enumerator(value.int_value(), E::Undefined).value_or(E::Undefined);
}

template <typename E>
void write_enumeration(AttrList& attrs, uint32_t key, E value) {
  if (value != E::Undefined) attr(attrs, key).set_int_value(static_cast<int64_t>(value));
}

// Leaves what json_last_error() answers to the script. The result of `convert` alone does not tell whether it
// worked: the encoder writes INF as 0 and reports success.
template <typename Convert>
bool keeping_json_error(const Convert& convert) {
  const php_json_error_code scripts = std::exchange(JSON_G(error_code), PHP_JSON_ERROR_NONE);
  const zend_result result = convert();
  return std::exchange(JSON_G(error_code), scripts) == PHP_JSON_ERROR_NONE && result == SUCCESS;
}

void write_json(AttrList& attrs, uint32_t key, const YentString& json) {
  if (json) attr(attrs, key).set_json_value(json.c_str(), json.view().size());
}

}  // namespace

void Variables::set(zend_string* name, zval* value) {
  zval* array = array_.get();
  if (!array_.is_defined()) array_init(array);
  SEPARATE_ARRAY(array);
  zval* slot = zend_hash_lookup(Z_ARR_P(array), name);
  // Released last, since its destructor may change this very array.
  zval replaced = *slot;
  ZVAL_COPY(slot, value);
  zval_ptr_dtor(&replaced);
}

void Variables::copy_to(zval* result) const {
  if (empty()) {
    ZVAL_EMPTY_ARRAY(result);
  } else {
    ZVAL_ARR(result, zend_proptable_to_symtable(Z_ARR_P(array_.get()), false));
  }
}

YentString Variables::to_json(std::string_view what) const {
  if (empty()) return {};
  smart_str text{};
  // With a second reference, a jsonSerialize() that changes the job changes a copy.
  zval held;
  ZVAL_COPY(&held, array_.get());
  const bool encoded =
      keeping_json_error([&] { return php_json_encode_ex(&text, &held, 0, PHP_JSON_PARSER_DEFAULT_DEPTH); });
  zval_ptr_dtor(&held);
  YentString json = YentString::adopt(smart_str_extract(&text));
  if (!encoded || EG(exception)) {
    throw Exception(Error::InvalidArgument, fmt::format("Failed to encode the {} as JSON", what));
  }
  return json;
}

void Variables::from_json(const AttrValue& value) {
  if (!value.has_json_value()) return;
  const std::string& text = value.json_value();
  zval decoded;
  keeping_json_error([&] {
    return php_json_decode(&decoded, text.c_str(), text.size(), true, PHP_JSON_PARSER_DEFAULT_DEPTH);
  });
  if (Z_TYPE(decoded) == IS_ARRAY && zend_hash_num_elements(Z_ARR(decoded)) > 0) {
    array_ = YVal();
    ZVAL_ARR(array_.get(), zend_symtable_to_proptable(Z_ARR(decoded)));
  }
  zval_ptr_dtor(&decoded);
}

JobDefinition::JobDefinition(proto::JobType type) : type_(type) {
  YLOG(Verbose, "JobDefinition {} created", fmt::ptr(this));
  YLOG(Verbose, "JobQueue::{} instance {} created", class_name(), fmt::ptr(this));
}

JobDefinition::~JobDefinition() {
  YLOG(Verbose, "JobQueue::{} instance {} destroyed", class_name(), fmt::ptr(this));
  YLOG(Verbose, "JobDefinition {} destroyed", fmt::ptr(this));
}

void JobDefinition::from_protobuf(const proto::JobDef& message) {
  for_each_attr(message.attrs(), [&](uint8_t key, const AttrValue& value) {
    const bool is_text = value.has_string_value();
    if (key == JobAttr::JobName && is_text) name = value.string_value();
    if (key == JobAttr::Target && is_text) target = value.string_value();
    if (key == JobAttr::HttpRawBody && is_text) raw_body = value.string_value();
    if (key == JobAttr::BodyVars) body_vars.from_json(value);
    if (key == JobAttr::EnvVars) env_vars.from_json(value);
    if (key == JobAttr::ArgVars) arg_vars.from_json(value);
    if (!value.has_int_value()) return;
    if (key == JobAttr::HttpMethod) method = read_enumeration<HttpMethod>(value);
    if (key == JobAttr::HttpContentType) content_type = read_enumeration<HttpContentType>(value);
  });
  body = message.body();
  YLOG(Verbose, "JobDefinition {} created and initialized from protobuf", fmt::ptr(this));
  YLOG(Verbose, "JobQueue::{} instance {} created and initialized from protobuf", class_name(),
       fmt::ptr(this));
}

JobDefinition::EncodedVariables JobDefinition::encode_variables() const {
  EncodedVariables encoded;
  if (is_http()) encoded.body = body_vars.to_json("body parameters");
  encoded.env = env_vars.to_json(is_http() ? "headers" : "environment");
  if (is_http()) encoded.args = arg_vars.to_json("query string arguments");
  return encoded;
}

void JobDefinition::to_protobuf(AttrList& attrs, const EncodedVariables& variables) const {
  attr(attrs, JobAttr::Type).set_int_value(type_);
  if (!name.empty()) attr(attrs, JobAttr::JobName).set_string_value(name);
  if (target) attr(attrs, JobAttr::Target).set_string_value(*target);
  write_json(attrs, JobAttr::EnvVars, variables.env);
  if (!is_http()) return;
  write_enumeration(attrs, JobAttr::HttpMethod, method);
  write_enumeration(attrs, JobAttr::HttpContentType, content_type);
  if (raw_body) attr(attrs, JobAttr::HttpRawBody).set_string_value(*raw_body);
  write_json(attrs, JobAttr::BodyVars, variables.body);
  write_json(attrs, JobAttr::ArgVars, variables.args);
}

void JobDefinition::add_to(zend_get_gc_buffer* references) const {
  for (const Variables* each : {&env_vars, &arg_vars, &body_vars}) {
    zend_get_gc_buffer_add_zval(references, each->array());
  }
}

void CliJob::set_command(std::string_view command) {
  const YUtils::CmdLine line(command);
  if (!line.parsed()) throw Exception(Error::InvalidArgument, line.error());
  target = command;
}

void HttpJob::set_url(std::string_view url) {
  static const RE2 pattern("https?://.*", RE2::Quiet);
  if (url.find('\0') != std::string_view::npos || !RE2::FullMatch(url, pattern)) {
    throw Exception(Error::InvalidArgument, "Not a valid url");
  }
  target = url;
}

}  // namespace Tessary::JQ
