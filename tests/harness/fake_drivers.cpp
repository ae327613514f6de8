// A PHP extension for the tests, with the functions of oci8 and sqlsrv and no database behind them.
//
// The password "wrong" is refused. A text that contains "broken" fails, and one that contains "doomed" makes
// the next commit fail. A text that starts with SELECT has three rows to fetch; any other changes two.
#include <php.h>

#include <string>
#include <string_view>

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

struct Handle {
  ~Handle() { zval_ptr_dtor(&held); }

  bool has(std::string_view word) const { return sql.find(word) != std::string::npos; }

  // A statement's connection and bound variables.
  zval held;
  std::string sql;
  bool failed = false;
  zend_long rows_changed = 0;
  zend_long rows_left = 0;
};

int resource_type = 0;
bool doomed = false;
bool last_call_failed = false;
// What oci_connect and oci_pconnect give for as long as it lives.
zend_resource* shared_connection = nullptr;

zval* arg(zend_execute_data* execute_data, uint32_t index) {
  return index < ZEND_NUM_ARGS() ? ZEND_CALL_VAR_NUM(execute_data, index) : &EG(uninitialized_zval);
}

bool is_wrong(const zval* password) {
  return password && Z_TYPE_P(password) == IS_STRING &&
         zend_string_equals_literal(Z_STR_P(password), "wrong");
}

Handle& create(zval* return_value) {
  auto* handle = new Handle();
  array_init(&handle->held);
  RETVAL_RES(zend_register_resource(handle, resource_type));
  return *handle;
}

void hold(Handle& handle, const char* key, zval* value) {
  Z_TRY_ADDREF_P(value);
  zend_hash_str_update(Z_ARRVAL(handle.held), key, strlen(key), value);
}

bool run(Handle& statement) {
  const bool query = statement.sql.starts_with("SELECT");
  statement.rows_left = query ? 3 : 0;
  statement.rows_changed = query ? 0 : 2;
  doomed |= statement.has("doomed");
  return !(last_call_failed = statement.failed = statement.has("broken"));
}

// A function whose first argument is a connection or a statement, which throws when that is closed.
template <void (*kBody)(Handle&, zend_execute_data*, zval*)>
ZEND_NAMED_FUNCTION(on_handle) {
  void* handle = zend_fetch_resource_ex(arg(execute_data, 0), "fake", resource_type);
  if (handle) kBody(*static_cast<Handle*>(handle), execute_data, return_value);
}

#define BODY(name) void name(Handle& handle, zend_execute_data* execute_data, zval* return_value)

BODY(release) {
  zend_list_close(Z_RES_P(arg(execute_data, 0)));
  RETURN_TRUE;
}

BODY(succeed) {
  RETURN_TRUE;
}

BODY(commit) {
  last_call_failed = handle.failed = doomed;
  doomed = false;
  RETURN_BOOL(!handle.failed);
}

BODY(parse) {
  Handle& statement = create(return_value);
  statement.sql = Z_STRVAL_P(arg(execute_data, 1));
  hold(statement, "connection", arg(execute_data, 0));
  hold(statement, "params", arg(execute_data, 2));
}

BODY(execute) {
  RETURN_BOOL(run(handle));
}

BODY(query) {
  parse(handle, execute_data, return_value);
  if (run(*static_cast<Handle*>(Z_RES_VAL_P(return_value)))) return;
  zval_ptr_dtor(return_value);
  RETURN_FALSE;
}

BODY(bind_by_name) {
  hold(handle, Z_STRVAL_P(arg(execute_data, 1)), arg(execute_data, 2));
  RETURN_TRUE;
}

BODY(num_rows) {
  RETURN_LONG(handle.rows_changed);
}

BODY(fetch) {
  if (handle.rows_left == 0) RETURN_FALSE;
  array_init(return_value);
  add_next_index_long(return_value, handle.rows_left--);
}

BODY(fetch_all) {
  RETVAL_LONG(handle.rows_left);
  handle.rows_left = 0;
}

BODY(oci_error) {
  if (!handle.failed) RETURN_FALSE;
  array_init(return_value);
  add_assoc_long(return_value, "code", 900);
  add_assoc_string(return_value, "message", "ORA-00900: refused");
  add_assoc_long(return_value, "offset", handle.has("broken") ? handle.sql.find("broken") : 0);
  add_assoc_string(return_value, "sqltext", handle.sql.c_str());
}

ZEND_NAMED_FUNCTION(oci_new_connect) {
  if (is_wrong(arg(execute_data, 1))) RETURN_FALSE;
  create(return_value);
}

ZEND_NAMED_FUNCTION(oci_connect) {
  if (shared_connection) {
    GC_ADDREF(shared_connection);
    RETURN_RES(shared_connection);
  }
  oci_new_connect(execute_data, return_value);
  if (Z_TYPE_P(return_value) == IS_RESOURCE) shared_connection = Z_RES_P(return_value);
}

ZEND_NAMED_FUNCTION(sqlsrv_connect) {
  const zval* options = arg(execute_data, 1);
  if (Z_TYPE_P(options) == IS_ARRAY && is_wrong(zend_hash_str_find(Z_ARRVAL_P(options), ZEND_STRL("PWD")))) {
    RETURN_FALSE;
  }
  create(return_value);
}

ZEND_NAMED_FUNCTION(sqlsrv_errors) {
  if (!last_call_failed) RETURN_NULL();
  zval error;
  array_init(&error);
  add_index_string(&error, 0, "42000");
  add_index_long(&error, 1, 102);
  add_index_string(&error, 2, "Refused");
  array_init(return_value);
  add_next_index_zval(return_value, &error);
}

ZEND_BEGIN_ARG_INFO_EX(by_value, 0, 0, 0)
ZEND_ARG_VARIADIC_INFO(0, arguments)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_INFO_EX(third_by_reference, 0, 0, 3)
ZEND_ARG_INFO(0, statement)
ZEND_ARG_INFO(0, param)
ZEND_ARG_INFO(1, var)
ZEND_ARG_VARIADIC_INFO(0, rest)
ZEND_END_ARG_INFO()

constexpr zend_function_entry entry(const char* name, zif_handler handler) {
  return {name, handler, by_value, 1, 0, nullptr, nullptr};
}

const zend_function_entry kFunctions[] = {
    entry("oci_connect", oci_connect),
    entry("oci_pconnect", oci_connect),
    entry("oci_new_connect", oci_new_connect),
    entry("oci_close", on_handle<release>),
    entry("oci_commit", on_handle<commit>),
    entry("oci_rollback", on_handle<succeed>),
    entry("oci_parse", on_handle<parse>),
    {"oci_bind_by_name", on_handle<bind_by_name>, third_by_reference, 4, 0, nullptr, nullptr},
    entry("oci_execute", on_handle<execute>),
    entry("oci_num_rows", on_handle<num_rows>),
    entry("oci_fetch", on_handle<fetch>),
    entry("oci_fetch_array", on_handle<fetch>),
    entry("oci_fetch_assoc", on_handle<fetch>),
    entry("oci_fetch_object", on_handle<fetch>),
    entry("oci_fetch_row", on_handle<fetch>),
    entry("oci_fetch_all", on_handle<fetch_all>),
    entry("oci_free_statement", on_handle<release>),
    entry("oci_error", on_handle<oci_error>),
    entry("sqlsrv_connect", sqlsrv_connect),
    entry("sqlsrv_close", on_handle<release>),
    entry("sqlsrv_begin_transaction", on_handle<succeed>),
    entry("sqlsrv_commit", on_handle<commit>),
    entry("sqlsrv_rollback", on_handle<succeed>),
    entry("sqlsrv_query", on_handle<query>),
    entry("sqlsrv_prepare", on_handle<parse>),
    entry("sqlsrv_execute", on_handle<execute>),
    entry("sqlsrv_free_stmt", on_handle<release>),
    entry("sqlsrv_errors", sqlsrv_errors),
    {},
};

void destroy(zend_resource* resource) {
  if (shared_connection && shared_connection->handle == resource->handle) shared_connection = nullptr;
  delete static_cast<Handle*>(resource->ptr);
}

PHP_MINIT_FUNCTION(fake_drivers) {
  resource_type = zend_register_list_destructors_ex(destroy, nullptr, "fake", module_number);
  constexpr std::pair<const char*, zend_long> kConstants[] = {
      {"OCI_NO_AUTO_COMMIT", 0}, {"OCI_COMMIT_ON_SUCCESS", 32},
      {"SQLT_CHR", 1},           {"SQLT_INT", 3},
      {"SQLT_BOL", 252},         {"SQLSRV_PARAM_IN", 1},
      {"SQLSRV_PHPTYPE_INT", 2}, {"SQLSRV_PHPTYPE_FLOAT", 3}};
  for (const auto& [name, value] : kConstants) {
    zend_register_long_constant(name, strlen(name), value, CONST_PERSISTENT, module_number);
  }
  return SUCCESS;
}

zend_module_entry fake_drivers_module_entry = {STANDARD_MODULE_HEADER,
                                               "fake_drivers",
                                               kFunctions,
                                               PHP_MINIT(fake_drivers),
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               "1",
                                               STANDARD_MODULE_PROPERTIES};

}  // namespace

ZEND_GET_MODULE(fake_drivers)
