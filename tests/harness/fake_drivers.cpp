// A PHP extension for the tests, with the functions of oci8 and sqlsrv as their manuals give them: the same
// parameters, resource types and results, and no database behind them.
//
// The password "wrong" is refused. A text that contains "broken" fails, and one that contains "doomed" makes
// the next commit fail. A text that starts with SELECT has three rows to fetch; any other changes two.
#include <php.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// One type stands behind all five resource kinds, so a field that a kind does not use keeps its
// default. From create on, held is an array, which stays empty for a connection. Releasing it
// drops the references that a statement has on its connection, parameters and variables.
struct Handle {
  ~Handle() { zval_ptr_dtor(&held); }

  // Case matters, and a match anywhere in the text counts, inside a longer word too.
  bool has(std::string_view word) const { return sql.find(word) != std::string::npos; }

  // A statement's connection and bound variables.
  zval held;
  std::string sql;
  // Under which oci_connect and oci_pconnect give a connection again.
  std::string key;
  // For a statement the outcome of its last run, for a connection that of its last commit.
  bool failed = false;
  // Of sqlsrv: made by sqlsrv_prepare, not by sqlsrv_query.
  bool prepared = false;
  zend_long rows_changed = 0;
  zend_long rows_fetched = 0;
  // Also the value of the next row, see next_row.
  zend_long rows_left = 0;
};

// The values index kTypeNames and types, so the order must match that of the names. kKinds comes
// last to be their count.
enum Kind : uint8_t { OciConnection, OciPersistent, OciStatement, SqlsrvConnection, SqlsrvStatement, kKinds };

constexpr const char* kTypeNames[kKinds] = {"oci8 connection", "oci8 persistent connection", "oci8 statement",
                                            "SQL Server Connection", "SQL Server Statement"};
// The engine assigns these ids at module start; until then they are zero and no resource can be
// made or fetched.
int types[kKinds];

struct SqlsrvError {
  const char* state;
  zend_long code;
  const char* message;
};

// One flag for all connections of both drivers: any run may set it, and the next commit, on
// whichever connection, takes it.
bool doomed = false;
// sqlsrv keeps the error of its last call only: each call but sqlsrv_errors starts without one.
std::optional<SqlsrvError> sqlsrv_error;
// What oci_connect and oci_pconnect give again, for as long as it lives.
std::map<std::string, zend_resource*> shared_connections;

// Borrows the bytes, so the result is good only while the zend_string lives. The length comes
// along, so NUL bytes inside the text are kept.
std::string_view view(const zend_string* text) {
  return {ZSTR_VAL(text), ZSTR_LEN(text)};
}

// Null, with the engine's TypeError, for a resource of another type.
Handle* fetch(zval* resource, Kind kind) {
  // A closed resource fails here too, since closing it resets its type. Callers must then return
  // at once and leave the exception to the engine.
  return static_cast<Handle*>(zend_fetch_resource(Z_RES_P(resource), kTypeNames[kind], types[kind]));
}

// Accepts both kinds of connection; the error names the plain one.
Handle* fetch_oci_connection(zval* resource) {
  return static_cast<Handle*>(zend_fetch_resource2(Z_RES_P(resource), kTypeNames[OciConnection],
                                                   types[OciConnection], types[OciPersistent]));
}

// The resource owns the new Handle and destroy deletes it, so the reference returned is good only
// until the resource is closed. The script's reference to the resource is the one in return_value.
Handle& create(zval* return_value, Kind kind) {
  auto* handle = new Handle();
  array_init(&handle->held);
  RETVAL_RES(zend_register_resource(handle, types[kind]));
  return *handle;
}

void hold(Handle& handle, std::string_view key, zval* value) {
  // The table stores the value without counting it, so the reference is added first. A key used
  // again replaces its value and releases the old one: binding a name twice leaves one entry.
  Z_TRY_ADDREF_P(value);
  zend_hash_str_update(Z_ARRVAL(handle.held), key.data(), key.size(), value);
}

Handle& make_statement(zval* return_value, Kind kind, zval* connection, const zend_string* sql) {
  Handle& statement = create(return_value, kind);
  statement.sql = view(sql);
  // Keeps the connection from being freed while the statement lives, even when the script has
  // dropped its own variable.
  hold(statement, "connection", connection);
  return statement;
}

// Runs a statement for either driver and sets its counters afresh, so a second run of a SELECT has
// three rows again. Only SELECT in capitals at the very start counts as a query: "select 1"
// changes two rows and has none to fetch.
bool run(Handle& statement) {
  const bool query = statement.sql.starts_with("SELECT");
  statement.rows_left = query ? 3 : 0;
  statement.rows_fetched = 0;
  statement.rows_changed = query ? 0 : 2;
  // Added to the flag rather than assigned, so that a later statement without the word does not
  // undo it before the commit.
  doomed |= statement.has("doomed");
  statement.failed = statement.has("broken");
  return !statement.failed;
}

bool commit(Handle& connection) {
  // Reads and clears the flag in one step: after a doomed statement the first commit fails and the
  // second succeeds.
  connection.failed = std::exchange(doomed, false);
  return !connection.failed;
}

// The next row's one column, N, which counts down.
std::optional<zend_long> next_row(Handle& statement) {
  // Also the case of a statement that was parsed or prepared but not yet run. rows_fetched is left
  // as it is, so fetching past the end does not raise it.
  if (statement.rows_left == 0) return std::nullopt;
  ++statement.rows_fetched;
  // Gives the count before it is lowered: 3, then 2, then 1.
  return statement.rows_left--;
}

// oci8

constexpr zend_long kOciCommitOnSuccess = 32;
constexpr zend_long kOciAssoc = 1;
constexpr zend_long kOciNum = 2;
// 1 | 2 = 3, so add_row, which tests each bit, writes both keys.
constexpr zend_long kOciBoth = kOciAssoc | kOciNum;
// Accepted in a mode but without effect, as no row here holds a null.
constexpr zend_long kOciReturnNulls = 4;
// Nothing tests this bit: oci_fetch_all goes by column whenever kOciByRow is absent.
constexpr zend_long kOciByColumn = 16;
// The same number as kOciCommitOnSuccess, without a clash: one is a flag of oci_fetch_all, the
// other a mode of oci_execute.
constexpr zend_long kOciByRow = 32;
constexpr const char* kOciRefused = "ORA-00900: refused";

// Which of the three connecting functions is being compiled. New neither looks into
// shared_connections nor adds to it.
enum class Connect : uint8_t { New, Shared, Persistent };

template <Connect kConnect>
ZEND_NAMED_FUNCTION(oci_connect) {
  zend_string *username, *password, *connection_string = nullptr, *encoding = nullptr;
  zend_long session_mode = 0;
  ZEND_PARSE_PARAMETERS_START(2, 5)
  Z_PARAM_STR(username)
  Z_PARAM_STR(password)
  Z_PARAM_OPTIONAL
  Z_PARAM_STR_OR_NULL(connection_string)
  Z_PARAM_STR(encoding)
  Z_PARAM_LONG(session_mode)
  ZEND_PARSE_PARAMETERS_END();
  // Checked before the lookup and for all three functions, so no connection with this password is
  // ever made or shared.
  if (zend_string_equals_literal(password, "wrong")) {
    php_error_docref(nullptr, E_WARNING, "ORA-01017: invalid username/password; logon denied");
    RETURN_FALSE;
  }
  std::string key;
  if (kConnect != Connect::New) {
    // The letter keeps oci_connect apart from oci_pconnect, and the NULs keep the parts apart:
    // user "ab" with password "c" is not user "a" with "bc". A null connection string counts as an
    // empty one. Encoding and session mode do not matter to the key.
    key = std::string(kConnect == Connect::Persistent ? "p" : "c") + '\0' + std::string(view(username)) +
          '\0' + std::string(view(password)) + '\0' + (connection_string ? ZSTR_VAL(connection_string) : "");
    if (const auto found = shared_connections.find(key); found != shared_connections.end()) {
      // The map holds no reference of its own, so the one for the caller has to be added here.
      GC_ADDREF(found->second);
      RETURN_RES(found->second);
    }
  }
  // The key is stored in the Handle as well, so that destroy can find the map entry again.
  create(return_value, kConnect == Connect::Persistent ? OciPersistent : OciConnection).key = key;
  // create has already put the resource into return_value. The key is empty for New only.
  if (!key.empty()) shared_connections[key] = Z_RES_P(return_value);
}

ZEND_NAMED_FUNCTION(oci_close) {
  zval* connection;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_RESOURCE(connection)
  ZEND_PARSE_PARAMETERS_END();
  // The exception is already set, and RETURN_THROWS only leaves the function.
  if (!fetch_oci_connection(connection)) RETURN_THROWS();
  // A persistent connection stays open.
  if (Z_RES_P(connection)->type == types[OciConnection]) zend_list_close(Z_RES_P(connection));
  RETURN_TRUE;
}

// Commit and rollback in one body. A rollback only checks its resource; a commit also records its
// outcome in the connection, where oci_error finds it.
template <bool kCommit>
ZEND_NAMED_FUNCTION(oci_end_transaction) {
  zval* connection;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_RESOURCE(connection)
  ZEND_PARSE_PARAMETERS_END();
  Handle* handle = fetch_oci_connection(connection);
  if (!handle) RETURN_THROWS();
  if (!kCommit) RETURN_TRUE;
  if (commit(*handle)) RETURN_TRUE;
  php_error_docref(nullptr, E_WARNING, "%s", kOciRefused);
  RETURN_FALSE;
}

ZEND_NAMED_FUNCTION(oci_parse) {
  zval* connection;
  zend_string* sql;
  ZEND_PARSE_PARAMETERS_START(2, 2)
  Z_PARAM_RESOURCE(connection)
  Z_PARAM_STR(sql)
  ZEND_PARSE_PARAMETERS_END();
  if (!fetch_oci_connection(connection)) RETURN_THROWS();
  // The text is not judged yet: one with "broken" parses and fails only when it is executed.
  make_statement(return_value, OciStatement, connection, sql);
}

ZEND_NAMED_FUNCTION(oci_bind_by_name) {
  zval *statement, *variable;
  zend_string* param;
  // Read so that a call may pass them, then left unused.
  zend_long max_length = -1, type = 0;
  ZEND_PARSE_PARAMETERS_START(3, 5)
  Z_PARAM_RESOURCE(statement)
  Z_PARAM_STR(param)
  Z_PARAM_ZVAL(variable)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG(max_length)
  Z_PARAM_LONG(type)
  ZEND_PARSE_PARAMETERS_END();
  Handle* handle = fetch(statement, OciStatement);
  if (!handle) RETURN_THROWS();
  // The colon is optional.
  const std::string_view name = view(param);
  // The added colon means that no variable can take the key "connection", where the statement
  // keeps its connection. The temporary string lives until hold returns, and the table copies the
  // key. The variable arrives as a PHP reference and is held as one, so it stays tied to the
  // script's variable.
  hold(*handle, name.starts_with(':') ? name : ":" + std::string(name), variable);
  RETURN_TRUE;
}

// For the functions that take the statement, and some a mode after it.
template <void (*kBody)(Handle&, zend_long, zval*), zend_long kMode = 0, uint32_t kCount = 1>
ZEND_NAMED_FUNCTION(on_oci_statement) {
  zval* statement;
  // kCount is the largest number of arguments. At 1 the engine refuses a mode and kMode holds, as
  // for oci_fetch_assoc; at 2 the caller's mode replaces it.
  zend_long mode = kMode;
  ZEND_PARSE_PARAMETERS_START(1, kCount)
  Z_PARAM_RESOURCE(statement)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG(mode)
  ZEND_PARSE_PARAMETERS_END();
  Handle* handle = fetch(statement, OciStatement);
  if (!handle) RETURN_THROWS();
  // Must come last: a RETURN_ macro inside the body leaves only the body, not this function.
  kBody(*handle, mode, return_value);
}

// Gives a body the signature that on_oci_statement expects. The last parameter must be called
// return_value, because the RETURN_ macros write to that name.
#define OCI_BODY(name) void name(Handle& statement, [[maybe_unused]] zend_long mode, zval* return_value)

OCI_BODY(oci_execute) {
  // The mode plays no part, so even with OCI_COMMIT_ON_SUCCESS the doomed flag waits for an
  // explicit commit.
  if (run(statement)) RETURN_TRUE;
  php_error_docref(nullptr, E_WARNING, "%s", kOciRefused);
  RETURN_FALSE;
}

OCI_BODY(oci_num_rows) {
  // For a SELECT the rows fetched so far, not those there are: 0 right after the run, 1 after one
  // fetch, 3 at the end. For any other text 2 once it has run, and 0 before.
  RETURN_LONG(statement.sql.starts_with("SELECT") ? statement.rows_fetched : statement.rows_changed);
}

// Initializes row itself, so the caller passes a fresh zval. For the first row, mode 3 gives 3
// under both 0 and "N", mode 1 only "N" and mode 2 only 0.
void add_row(zval* row, zend_long mode, zend_long value) {
  array_init(row);
  if (mode & kOciNum) add_index_long(row, 0, value);
  if (mode & kOciAssoc) add_assoc_long(row, "N", value);
}

OCI_BODY(oci_fetch) {
  // Uses up a row and reports only whether there was one.
  RETURN_BOOL(next_row(statement).has_value());
}

OCI_BODY(oci_fetch_array) {
  const auto value = next_row(statement);
  if (!value) RETURN_FALSE;
  add_row(return_value, mode, *value);
}

OCI_BODY(oci_fetch_object) {
  const auto value = next_row(statement);
  if (!value) RETURN_FALSE;
  object_init(return_value);
  // The property is N whatever the mode.
  add_property_long(return_value, "N", *value);
}

ZEND_NAMED_FUNCTION(oci_free) {
  zval* statement;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_RESOURCE(statement)
  ZEND_PARSE_PARAMETERS_END();
  if (!fetch(statement, OciStatement)) RETURN_THROWS();
  // Destroys the Handle at once, although the script's variable still holds the resource; using
  // that variable again then throws a TypeError.
  zend_list_close(Z_RES_P(statement));
  RETURN_TRUE;
}

ZEND_NAMED_FUNCTION(oci_fetch_all) {
  zval *statement, *output;
  // By default the result is one column under the name "N".
  zend_long offset = 0, limit = -1, flags = kOciByColumn | kOciAssoc;
  ZEND_PARSE_PARAMETERS_START(2, 5)
  Z_PARAM_RESOURCE(statement)
  Z_PARAM_ZVAL(output)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG(offset)
  Z_PARAM_LONG(limit)
  Z_PARAM_LONG(flags)
  ZEND_PARSE_PARAMETERS_END();
  Handle* handle = fetch(statement, OciStatement);
  if (!handle) RETURN_THROWS();
  // Skips rows until offset is used up or none is left. With 0 the first test already fails, so no
  // row is lost. Skipped rows raise rows_fetched but not count.
  while (offset-- > 0 && next_row(*handle)) {
  }
  zval rows, column;
  array_init(&rows);
  array_init(&column);
  zend_long count = 0;
  // A limit of -1 never equals count, so all rows are read. The limit is tested before a row is
  // taken: with 2, the values 3 and 2 are returned and 1 stays for the next fetch.
  for (std::optional<zend_long> value; count != limit && (value = next_row(*handle)); ++count) {
    if (!(flags & kOciByRow)) {
      add_next_index_long(&column, *value);
      // The loop header still raises count, so both layouts count alike.
      continue;
    }
    zval row;
    add_row(&row, flags, *value);
    add_next_index_zval(&rows, &row);
  }
  // By row, rows is complete and the empty column has to be released. By column, rows takes column
  // over as its single entry, even when it is empty, and the number wins over the name if both
  // bits are set.
  if (flags & kOciByRow) {
    zval_ptr_dtor(&column);
  } else if (flags & kOciNum) {
    add_index_zval(&rows, 0, &column);
  } else {
    add_assoc_zval(&rows, "N", &column);
  }
  // The caller's variable takes over the array, so rows must not be released here.
  ZEND_TRY_ASSIGN_REF_ARR(output, Z_ARRVAL(rows));
  RETURN_LONG(count);
}

// With the connection or the statement that failed; without, that of the last connect, which the tests do not
// use.
ZEND_NAMED_FUNCTION(oci_error) {
  zval* subject = nullptr;
  ZEND_PARSE_PARAMETERS_START(0, 1)
  Z_PARAM_OPTIONAL
  Z_PARAM_RESOURCE_OR_NULL(subject)
  ZEND_PARSE_PARAMETERS_END();
  if (!subject) RETURN_FALSE;
  // Without a type name a mismatch raises no error, which allows the statement type to be tried
  // first and the two connection types after it.
  auto* handle = static_cast<Handle*>(zend_fetch_resource_ex(subject, nullptr, types[OciStatement]));
  if (!handle)
    handle = static_cast<Handle*>(
        zend_fetch_resource2_ex(subject, nullptr, types[OciConnection], types[OciPersistent]));
  if (!handle) {
    zend_argument_type_error(1, "must be a valid oci8 connection or statement resource");
    RETURN_THROWS();
  }
  if (!handle->failed) RETURN_FALSE;
  // For "SELECT broken" the offset is 7. A connection has no text, so after a failed commit it
  // reports offset 0 and an empty sqltext.
  const size_t position = handle->sql.find("broken");
  array_init(return_value);
  add_assoc_long(return_value, "code", 900);
  add_assoc_string(return_value, "message", kOciRefused);
  add_assoc_long(return_value, "offset",
                 position == std::string::npos ? 0 : static_cast<zend_long>(position));
  add_assoc_stringl(return_value, "sqltext", handle->sql.data(), handle->sql.size());
}

// sqlsrv

constexpr zend_long kSqlsrvWarnings = 1;
constexpr zend_long kSqlsrvAll = 2;
constexpr SqlsrvError kSqlsrvRefused = {"42000", 102, "Refused"};

ZEND_NAMED_FUNCTION(sqlsrv_connect) {
  zend_string* server;
  HashTable* options = nullptr;
  ZEND_PARSE_PARAMETERS_START(1, 2)
  Z_PARAM_STR(server)
  Z_PARAM_OPTIONAL
  Z_PARAM_ARRAY_HT(options)
  ZEND_PARSE_PARAMETERS_END();
  // Follows a reference, so a password bound by reference in the array is found too. Without
  // options or without PWD the connection is accepted.
  const zval* password = options ? zend_hash_str_find_deref(options, ZEND_STRL("PWD")) : nullptr;
  if (password && Z_TYPE_P(password) == IS_STRING && zend_string_equals_literal(Z_STR_P(password), "wrong")) {
    sqlsrv_error = SqlsrvError{"28000", 18456, "Login failed"};
    RETURN_FALSE;
  }
  sqlsrv_error = std::nullopt;
  create(return_value, SqlsrvConnection);
}

// For the functions that take the connection or the statement alone.
template <Kind kKind, bool (*kBody)(Handle&, zval*)>
ZEND_NAMED_FUNCTION(on_sqlsrv_handle) {
  zval* resource;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_RESOURCE(resource)
  ZEND_PARSE_PARAMETERS_END();
  Handle* handle = fetch(resource, kKind);
  if (!handle) RETURN_THROWS();
  // Cleared only after the resource has passed, so a call that throws leaves the earlier error in
  // place.
  sqlsrv_error = std::nullopt;
  const bool succeeded = kBody(*handle, resource);
  // A body may have set a more exact error, as sqlsrv_execute does for a statement that was not
  // prepared; the general one only fills the gap.
  if (!succeeded && !sqlsrv_error) sqlsrv_error = kSqlsrvRefused;
  RETURN_BOOL(succeeded);
}

// The close deletes the Handle, so neither this body nor its caller may touch it afterwards.
bool sqlsrv_release(Handle&, zval* resource) {
  zend_list_close(Z_RES_P(resource));
  return true;
}

// Serves sqlsrv_rollback as well; neither call changes any state.
bool sqlsrv_begin(Handle&, zval*) {
  return true;
}

bool sqlsrv_commit(Handle& connection, zval*) {
  return commit(connection);
}

bool sqlsrv_execute(Handle& statement, zval*) {
  // A statement from sqlsrv_query has already run once and cannot be run again.
  if (!statement.prepared) {
    sqlsrv_error = SqlsrvError{
        "IMSSP", -23, "A statement must be prepared with sqlsrv_prepare before calling sqlsrv_execute."};
    return false;
  }
  return run(statement);
}

template <bool kPrepare>
ZEND_NAMED_FUNCTION(sqlsrv_statement) {
  zval* connection;
  zend_string* sql;
  zval* params = nullptr;
  HashTable* options = nullptr;
  ZEND_PARSE_PARAMETERS_START(2, 4)
  Z_PARAM_RESOURCE(connection)
  Z_PARAM_STR(sql)
  Z_PARAM_OPTIONAL
  Z_PARAM_ARRAY_OR_NULL(params)
  Z_PARAM_ARRAY_HT_OR_NULL(options)
  ZEND_PARSE_PARAMETERS_END();
  if (!fetch(connection, SqlsrvConnection)) RETURN_THROWS();
  sqlsrv_error = std::nullopt;
  Handle& statement = make_statement(return_value, SqlsrvStatement, connection, sql);
  // Holding the array also keeps the variables that it refers to alive until sqlsrv_execute.
  if (params) hold(statement, "params", params);
  statement.prepared = kPrepare;
  // A prepared statement is returned without being run, so "broken" shows only at sqlsrv_execute.
  if (kPrepare || run(statement)) return;
  sqlsrv_error = kSqlsrvRefused;
  // Drops the only reference, which destroys the statement and leaves the local reference to it
  // dangling. If false simply overwrote it, the statement would stay open until the request ends.
  zval_ptr_dtor(return_value);
  RETURN_FALSE;
}

ZEND_NAMED_FUNCTION(sqlsrv_errors) {
  zend_long which = kSqlsrvAll;
  ZEND_PARSE_PARAMETERS_START(0, 1)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG(which)
  ZEND_PARSE_PARAMETERS_END();
  // There are no warnings.
  if (!sqlsrv_error || which == kSqlsrvWarnings) RETURN_NULL();
  zval error;
  array_init(&error);
  // Each value goes in twice, by position and by name. Reading does not clear the error, so a
  // second call gives it again.
  add_index_string(&error, 0, sqlsrv_error->state);
  add_assoc_string(&error, "SQLSTATE", sqlsrv_error->state);
  add_index_long(&error, 1, sqlsrv_error->code);
  add_assoc_long(&error, "code", sqlsrv_error->code);
  add_index_string(&error, 2, sqlsrv_error->message);
  add_assoc_string(&error, "message", sqlsrv_error->message);
  array_init(return_value);
  // The result is a list of errors, here with exactly one.
  add_next_index_zval(return_value, &error);
}

// The signatures. A resource has no type to declare.

#define RETURNS(name, required, types) ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(name, 0, required, types)
#define RESOURCE(name) ZEND_ARG_INFO(0, name)
#define TYPED(name, type) ZEND_ARG_TYPE_INFO(0, name, type, 0)
// The value is source text that reflection shows. The default that takes effect is the one set in
// the function's body, so the two must be changed together.
#define OPTIONAL(name, type, nullable, value) \
  ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, name, type, nullable, value)

RETURNS(oci_connect_info, 2, MAY_BE_RESOURCE | MAY_BE_FALSE)
TYPED(username, IS_STRING)
TYPED(password, IS_STRING)
OPTIONAL(connection_string, IS_STRING, 1, "null")
OPTIONAL(encoding, IS_STRING, 0, "\"\"")
OPTIONAL(session_mode, IS_LONG, 0, "OCI_DEFAULT")
ZEND_END_ARG_INFO()

RETURNS(oci_close_info, 1, MAY_BE_BOOL | MAY_BE_NULL)
RESOURCE(connection)
ZEND_END_ARG_INFO()

RETURNS(oci_transaction_info, 1, MAY_BE_BOOL)
RESOURCE(connection)
ZEND_END_ARG_INFO()

RETURNS(oci_parse_info, 2, MAY_BE_RESOURCE | MAY_BE_FALSE)
RESOURCE(connection)
TYPED(sql, IS_STRING)
ZEND_END_ARG_INFO()

RETURNS(oci_bind_by_name_info, 3, MAY_BE_BOOL)
RESOURCE(statement)
TYPED(param, IS_STRING)
ZEND_ARG_TYPE_INFO(1, var, IS_MIXED, 0)
OPTIONAL(max_length, IS_LONG, 0, "-1")
OPTIONAL(type, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

RETURNS(oci_execute_info, 1, MAY_BE_BOOL)
RESOURCE(statement)
OPTIONAL(mode, IS_LONG, 0, "OCI_COMMIT_ON_SUCCESS")
ZEND_END_ARG_INFO()

RETURNS(oci_num_rows_info, 1, MAY_BE_LONG | MAY_BE_FALSE)
RESOURCE(statement)
ZEND_END_ARG_INFO()

RETURNS(oci_fetch_info, 1, MAY_BE_BOOL)
RESOURCE(statement)
ZEND_END_ARG_INFO()

RETURNS(oci_fetch_array_info, 1, MAY_BE_ARRAY | MAY_BE_FALSE)
RESOURCE(statement)
OPTIONAL(mode, IS_LONG, 0, "OCI_BOTH | OCI_RETURN_NULLS")
ZEND_END_ARG_INFO()

RETURNS(oci_fetch_assoc_info, 1, MAY_BE_ARRAY | MAY_BE_FALSE)
RESOURCE(statement)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_TYPE_MASK_EX(oci_fetch_object_info, 0, 1, stdClass, MAY_BE_FALSE)
RESOURCE(statement)
OPTIONAL(mode, IS_LONG, 0, "OCI_ASSOC | OCI_RETURN_NULLS")
ZEND_END_ARG_INFO()

RETURNS(oci_fetch_all_info, 2, MAY_BE_LONG)
RESOURCE(statement)
ZEND_ARG_TYPE_INFO(1, output, IS_ARRAY, 1)
OPTIONAL(offset, IS_LONG, 0, "0")
OPTIONAL(limit, IS_LONG, 0, "-1")
OPTIONAL(flags, IS_LONG, 0, "OCI_FETCHSTATEMENT_BY_COLUMN | OCI_ASSOC")
ZEND_END_ARG_INFO()

RETURNS(oci_free_statement_info, 1, MAY_BE_BOOL)
RESOURCE(statement)
ZEND_END_ARG_INFO()

RETURNS(oci_error_info, 0, MAY_BE_ARRAY | MAY_BE_FALSE)
ZEND_ARG_INFO_WITH_DEFAULT_VALUE(0, connection_or_statement, "null")
ZEND_END_ARG_INFO()

RETURNS(sqlsrv_connect_info, 1, MAY_BE_RESOURCE | MAY_BE_FALSE)
TYPED(serverName, IS_STRING)
OPTIONAL(connectionInfo, IS_ARRAY, 0, "[]")
ZEND_END_ARG_INFO()

RETURNS(sqlsrv_connection_info, 1, MAY_BE_BOOL)
RESOURCE(conn)
ZEND_END_ARG_INFO()

RETURNS(sqlsrv_statement_info, 2, MAY_BE_RESOURCE | MAY_BE_FALSE)
RESOURCE(conn)
TYPED(sql, IS_STRING)
OPTIONAL(params, IS_ARRAY, 1, "null")
OPTIONAL(options, IS_ARRAY, 1, "null")
ZEND_END_ARG_INFO()

RETURNS(sqlsrv_stmt_info, 1, MAY_BE_BOOL)
RESOURCE(stmt)
ZEND_END_ARG_INFO()

RETURNS(sqlsrv_errors_info, 0, MAY_BE_ARRAY | MAY_BE_NULL)
OPTIONAL(errorsAndOrWarnings, IS_LONG, 0, "SQLSRV_ERR_ALL")
ZEND_END_ARG_INFO()

// The first element of the information is that of the result.
template <size_t kCount>
constexpr zend_function_entry entry(const char* name, zif_handler handler,
                                    const zend_internal_arg_info (&info)[kCount]) {
  // Taking the array by reference gives its length at compile time: oci_connect_info has six
  // elements, so five parameters are declared.
  return {name, handler, info, kCount - 1, 0, nullptr, nullptr};
}

// Several names share a body and differ only in their template arguments. The engine reads up to
// the empty entry, which must stay last.
const zend_function_entry kFunctions[] = {
    entry("oci_connect", oci_connect<Connect::Shared>, oci_connect_info),
    entry("oci_pconnect", oci_connect<Connect::Persistent>, oci_connect_info),
    entry("oci_new_connect", oci_connect<Connect::New>, oci_connect_info),
    entry("oci_close", oci_close, oci_close_info),
    entry("oci_commit", oci_end_transaction<true>, oci_transaction_info),
    entry("oci_rollback", oci_end_transaction<false>, oci_transaction_info),
    entry("oci_parse", oci_parse, oci_parse_info),
    entry("oci_bind_by_name", oci_bind_by_name, oci_bind_by_name_info),
    entry("oci_execute", on_oci_statement<oci_execute, kOciCommitOnSuccess, 2>, oci_execute_info),
    entry("oci_num_rows", on_oci_statement<oci_num_rows>, oci_num_rows_info),
    entry("oci_fetch", on_oci_statement<oci_fetch>, oci_fetch_info),
    entry("oci_fetch_array", on_oci_statement<oci_fetch_array, kOciBoth | kOciReturnNulls, 2>,
          oci_fetch_array_info),
    entry("oci_fetch_assoc", on_oci_statement<oci_fetch_array, kOciAssoc>, oci_fetch_assoc_info),
    entry("oci_fetch_object", on_oci_statement<oci_fetch_object, kOciAssoc | kOciReturnNulls, 2>,
          oci_fetch_object_info),
    entry("oci_fetch_row", on_oci_statement<oci_fetch_array, kOciNum>, oci_fetch_assoc_info),
    entry("oci_fetch_all", oci_fetch_all, oci_fetch_all_info),
    entry("oci_free_statement", oci_free, oci_free_statement_info),
    entry("oci_error", oci_error, oci_error_info),
    entry("sqlsrv_connect", sqlsrv_connect, sqlsrv_connect_info),
    entry("sqlsrv_close", on_sqlsrv_handle<SqlsrvConnection, sqlsrv_release>, sqlsrv_connection_info),
    entry("sqlsrv_begin_transaction", on_sqlsrv_handle<SqlsrvConnection, sqlsrv_begin>,
          sqlsrv_connection_info),
    entry("sqlsrv_commit", on_sqlsrv_handle<SqlsrvConnection, sqlsrv_commit>, sqlsrv_connection_info),
    entry("sqlsrv_rollback", on_sqlsrv_handle<SqlsrvConnection, sqlsrv_begin>, sqlsrv_connection_info),
    entry("sqlsrv_query", sqlsrv_statement<false>, sqlsrv_statement_info),
    entry("sqlsrv_prepare", sqlsrv_statement<true>, sqlsrv_statement_info),
    entry("sqlsrv_execute", on_sqlsrv_handle<SqlsrvStatement, sqlsrv_execute>, sqlsrv_stmt_info),
    entry("sqlsrv_free_stmt", on_sqlsrv_handle<SqlsrvStatement, sqlsrv_release>, sqlsrv_stmt_info),
    entry("sqlsrv_errors", sqlsrv_errors, sqlsrv_errors_info),
    {},
};

// The engine passes a copy of the resource.
void destroy(zend_resource* resource) {
  auto* handle = static_cast<Handle*>(resource->ptr);
  // The resource is recognized by its number, as the address of a copy would not match the one in
  // the map. An empty key finds nothing, since none is stored.
  if (const auto found = shared_connections.find(handle->key);
      found != shared_connections.end() && found->second->handle == resource->handle) {
    // Without this the next oci_connect with the same arguments would return a freed resource.
    shared_connections.erase(found);
  }
  delete handle;
}

PHP_MINIT_FUNCTION(fake_drivers) {
  for (int kind = 0; kind < kKinds; ++kind) {
    // The null is the destructor for resources that outlive a request. None are registered as such
    // here, not even the persistent connections.
    types[kind] = zend_register_list_destructors_ex(destroy, nullptr, kTypeNames[kind], module_number);
  }
  constexpr std::pair<const char*, zend_long> kConstants[] = {
      {"OCI_DEFAULT", 0},
      {"OCI_NO_AUTO_COMMIT", 0},
      {"OCI_COMMIT_ON_SUCCESS", kOciCommitOnSuccess},
      {"OCI_ASSOC", kOciAssoc},
      {"OCI_NUM", kOciNum},
      {"OCI_BOTH", kOciBoth},
      {"OCI_RETURN_NULLS", kOciReturnNulls},
      {"OCI_FETCHSTATEMENT_BY_COLUMN", kOciByColumn},
      {"OCI_FETCHSTATEMENT_BY_ROW", kOciByRow},
      {"SQLT_CHR", 1},
      {"SQLT_INT", 3},
      {"SQLT_BOL", 252},
      {"SQLSRV_ERR_ERRORS", 0},
      {"SQLSRV_ERR_WARNINGS", kSqlsrvWarnings},
      {"SQLSRV_ERR_ALL", kSqlsrvAll},
      {"SQLSRV_PARAM_IN", 1},
      {"SQLSRV_PARAM_INOUT", 2},
      {"SQLSRV_PARAM_OUT", 4},
      {"SQLSRV_PHPTYPE_NULL", 1},
      {"SQLSRV_PHPTYPE_INT", 2},
      {"SQLSRV_PHPTYPE_FLOAT", 3},
  };
  for (const auto& [name, value] : kConstants) {
    // Registered once at module start, so they must be persistent to last beyond the first
    // request.
    zend_register_long_constant(name, strlen(name), value, CONST_PERSISTENT, module_number);
  }
  return SUCCESS;
}

// The only hook is the one at module start. With none per request, nothing resets doomed or
// sqlsrv_error between requests of one process.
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

// Defines get_module, the function that PHP looks up in a shared extension to reach its entry.
ZEND_GET_MODULE(fake_drivers)
