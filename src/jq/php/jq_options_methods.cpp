// The methods of JobOptions and QueueDefinition.

#include "jq/jq_job_options.h"
#include "jq/php/jq_php_class.h"

using namespace Tessary::JQ;

namespace {

using Option = JobOptions::Option;

constexpr std::string_view kInvalidPriority = "Invalid $priority value";

// The constructor's, by option. No bool is ever refused.
constexpr std::string_view kRefusals[JobOptions::kCount] = {
    kInvalidPriority,
    "$timeout must be a positive integer value greater than zero and less than 2147484",
    "$allowedRetries must be a positive or zero integer value",
    "$retryWaitTime must be a positive or zero integer value less than 2147484",
    "$maxRetryWaitTime must be a positive integer value greater than zero and less than 2147484",
    "Invalid $retryAlgorithm value",
    "Invalid $persistOutput value",
};

void store(zval* options, Option option, zend_long value, std::string_view refusal) {
  if (PhpClass<JobOptions>::get_me(options).set(option, value)) return;
  const bool too_many = option == Option::AllowedRetries && value > 0;
  throw Exception(Error::InvalidArgument,
                  fmt::format("{}{}", refusal, too_many ? " less than 2147483648" : ""));
}

void set_option(INTERNAL_FUNCTION_PARAMETERS, Option option, std::string_view refusal) {
  zend_long value = 0;
  JQ_ARGUMENTS("l", &value);
  store(ZEND_THIS, option, value, refusal);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

void get_option(INTERNAL_FUNCTION_PARAMETERS, Option option) {
  ZEND_PARSE_PARAMETERS_NONE();
  return_number(return_value, PhpClass<JobOptions>::get_me(ZEND_THIS).get(option));
}

void set_priority(QueueDefinition& definition, zend_long priority) {
  if (!definition.set_priority(priority))
    throw Exception(Error::InvalidArgument, std::string(kInvalidPriority));
}

}  // namespace

JQ_METHOD(JobOptions, __construct) {
  struct {
    zend_long value = 0;
    bool is_null = true;
  } given[JobOptions::kCount];
  bool validate_ssl = false;
  ZEND_PARSE_PARAMETERS_START(0, 8)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG_OR_NULL(given[Option::Priority].value, given[Option::Priority].is_null)
  Z_PARAM_LONG_OR_NULL(given[Option::Timeout].value, given[Option::Timeout].is_null)
  Z_PARAM_LONG_OR_NULL(given[Option::AllowedRetries].value, given[Option::AllowedRetries].is_null)
  Z_PARAM_LONG_OR_NULL(given[Option::RetryWaitTime].value, given[Option::RetryWaitTime].is_null)
  Z_PARAM_LONG_OR_NULL(given[Option::PersistOutput].value, given[Option::PersistOutput].is_null)
  Z_PARAM_BOOL_OR_NULL(validate_ssl, given[Option::ValidateSsl].is_null)
  Z_PARAM_LONG_OR_NULL(given[Option::RetryAlgorithm].value, given[Option::RetryAlgorithm].is_null)
  Z_PARAM_LONG_OR_NULL(given[Option::MaxRetryWaitTime].value, given[Option::MaxRetryWaitTime].is_null)
  ZEND_PARSE_PARAMETERS_END();
  given[Option::ValidateSsl].value = validate_ssl;

  for (size_t i = 0; i < JobOptions::kCount; ++i) {
    if (!given[i].is_null) store(ZEND_THIS, static_cast<Option>(i), given[i].value, kRefusals[i]);
  }
}

#define ACCESSORS(option, refusal)                                         \
  JQ_METHOD(JobOptions, set##option) {                                     \
    set_option(INTERNAL_FUNCTION_PARAM_PASSTHRU, Option::option, refusal); \
  }                                                                        \
  JQ_METHOD(JobOptions, get##option) {                                     \
    get_option(INTERNAL_FUNCTION_PARAM_PASSTHRU, Option::option);          \
  }

ACCESSORS(Priority, kInvalidPriority)
ACCESSORS(Timeout, "$seconds must be a positive integer value greater than zero and less than 2147484")
ACCESSORS(AllowedRetries, "$retries must be a positive or zero integer value")
ACCESSORS(RetryWaitTime, "$seconds must be a positive or zero integer value less than 2147484")
ACCESSORS(MaxRetryWaitTime, "$seconds must be a positive integer value less than 2147484")
ACCESSORS(RetryAlgorithm, "Invalid $algorithm value")
ACCESSORS(PersistOutput, "Invalid $persist value")

JQ_METHOD(JobOptions, validateSsl) {
  bool validate = false;
  JQ_ARGUMENTS("b", &validate);
  store(ZEND_THIS, Option::ValidateSsl, validate, {});
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(JobOptions, willValidateSsl) {
  ZEND_PARSE_PARAMETERS_NONE();
  const std::optional<int32_t> validate = PhpClass<JobOptions>::get_me(ZEND_THIS).get(Option::ValidateSsl);
  if (validate) RETURN_BOOL(*validate);
}

JQ_METHOD(QueueDefinition, __construct) {
  zend_long priority = 0;
  bool no_priority = true;
  zval* options = nullptr;
  JQ_ARGUMENTS("|l!O!", &priority, &no_priority, &options, PhpClass<JobOptions>::entry);
  QueueDefinition& definition = PhpClass<QueueDefinition>::get_me(ZEND_THIS);
  if (!no_priority) set_priority(definition, priority);
  if (options) definition.default_job_options = PhpClass<JobOptions>::get_me(options);
}

JQ_METHOD(QueueDefinition, getPriority) {
  ZEND_PARSE_PARAMETERS_NONE();
  return_number(return_value, PhpClass<QueueDefinition>::get_me(ZEND_THIS).priority());
}

JQ_METHOD(QueueDefinition, setPriority) {
  zend_long priority = 0;
  JQ_ARGUMENTS("l", &priority);
  set_priority(PhpClass<QueueDefinition>::get_me(ZEND_THIS), priority);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}

JQ_METHOD(QueueDefinition, getDefaultJobOptions) {
  ZEND_PARSE_PARAMETERS_NONE();
  const std::optional<JobOptions>& options = PhpClass<QueueDefinition>::get_me(ZEND_THIS).default_job_options;
  if (options) create_php_obj(return_value, *options);
}

JQ_METHOD(QueueDefinition, setDefaultJobOptions) {
  zval* options = nullptr;
  JQ_ARGUMENTS("O", &options, PhpClass<JobOptions>::entry);
  PhpClass<QueueDefinition>::get_me(ZEND_THIS).default_job_options = PhpClass<JobOptions>::get_me(options);
  RETURN_OBJ_COPY(Z_OBJ_P(ZEND_THIS));
}
