#include "jq/php/jq_method.h"

#include <array>
#include <tuple>

#include "core/lumo_log_php_sink.h"
#include "core/php/tessary_php_exception.h"

namespace Tessary::JQ {
namespace {

struct Bailout {};

void throw_php_exception(Error code, zend_string* message) {
  // Once the exception is pending, the script's error handler would not be called for what we logged.
  if (!inside_guarded_call()) LumoLogPhpSink::flush();
  // A pending exception becomes the previous one of ours, but an exit has to go on.
  if (!EG(exception) || is_throwable(EG(exception))) {
    zend_throw_exception(exception_class(code), ZSTR_VAL(message), 0);
  }
  zend_string_release(message);
}

}  // namespace

zend_class_entry*& exception_class(Error code) {
  static std::array<zend_class_entry*, static_cast<size_t>(Error::Timeout) + 1> classes;
  return classes[static_cast<size_t>(code)];
}

// Neither a bailout nor a fiber switch may happen inside a catch block, so the handlers only take notes.
void run_method(const zend_class_entry* scope, const char* method, Body body) noexcept {
  Error code = Error::Other;
  zend_string* message = nullptr;
  const auto describe = [&](const std::exception& failure) {
    std::ignore = bails_out(
        [&] { message = zend_strpprintf(0, "%s::%s(): %s", ZSTR_VAL(scope->name), method, failure.what()); });
  };
  try {
    body();
    return;
  } catch (const Exception& failure) {
    code = failure.code;
    describe(failure);
  } catch (const std::exception& failure) {
    describe(failure);
  } catch (const Bailout&) {
  }
  if (!message) zend_bailout();
  throw_php_exception(code, message);
}

void unwinding(Body body) {
  if (bails_out(body)) throw Bailout();
}

void return_text(zval* result, const std::string* text) {
  if (text) {
    ZVAL_STRINGL_FAST(result, text->data(), text->size());
  } else {
    ZVAL_NULL(result);
  }
}

}  // namespace Tessary::JQ
