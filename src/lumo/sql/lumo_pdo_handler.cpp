// PDO, whatever its driver.
#include <utility>

#include "lumo/sql/lumo_sql_handler.h"
#include "ycommon/yutils.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

struct PdoPrepared : Prepared {
  using Prepared::Prepared;

  // Made before an execution, which may overwrite the bound variables.
  std::optional<std::string> text;
};

std::string get_param_name(std::string_view name) {
  return fmt::format("{}{}", name.starts_with(':') ? "" : ":", name);
}

constexpr zend_long kParamStr = 2;

// The upper bits of a PDO::PARAM_ constant are flags.
ParamType get_param_type(zend_long type) {
  switch (type & 0xffff) {
    case 0:
      return ParamType::NULL_VALUE;
    case 1:
      return ParamType::INTEGER;
    case 3:
      return ParamType::BLOB;
    case 5:
      return ParamType::BOOLEAN;
    default:
      return ParamType::STRING;
  }
}

// As PDO finds the placeholders for the driver that the DSN names, and as its database reads the rest.
Scanner get_dialect(std::string_view dsn) {
  constexpr unsigned kPdo = Scanner::POSITIONAL_PLACEHOLDERS | Scanner::NAMED_PLACEHOLDERS;
  constexpr std::pair<std::string_view, unsigned> kDrivers[] = {
      {"mysql", Scanner::kMysql},
      {"pgsql", Scanner::kPostgresql},
      {"sqlite", Scanner::kSqlite | Scanner::SQLITE_PLACEHOLDERS},
      {"oci", Scanner::kOracle},
      {"sqlsrv", Scanner::kSqlServer},
      {"dblib", Scanner::kSqlServer},
  };
  const std::string_view driver = dsn.substr(0, dsn.find(':'));
  for (const auto& [name, flags] : kDrivers) {
    if (YUtils::equals_ignore_case(driver, name)) return Scanner(flags | kPdo);
  }
  return Scanner(Scanner::kStandard | kPdo);
}

int64_t get_affected_rows(zval* statement) {
  return integer_of(call_method(statement, "rowcount", "PDOStatement::rowCount()").get())
      .value_or(kUnknownRows);
}

// PDO itself refuses a commit outside a transaction, and a transaction inside one, without asking the
// database; only then does its exception lack the error's details.
bool refused_by_pdo() {
  zend_object* exception = EG(exception);
  if (!exception || Tessary::view(exception->ce->name) != "PDOException") return false;
  zval object;
  ZVAL_OBJ(&object, exception);
  return !array_of(read_property(&object, "errorInfo").get());
}

class PdoHandler final : public Handler {
 public:
  explicit PdoHandler(Queries& collector)
      : Handler(
            collector, DriverType::PDO,
            Scanner(Scanner::kStandard | Scanner::POSITIONAL_PLACEHOLDERS | Scanner::NAMED_PLACEHOLDERS)) {
    using H = PdoHandler;
    static constexpr Hook<H> kHooks[] = {
        {"PDO::__construct", kAlways, &H::on_connect},
        {"PDO::connect", kAlways, &H::on_connect},
        {"PDO::beginTransaction", MAY_BE_BOOL, &H::on_transaction<BEGIN>},
        {"PDO::commit", MAY_BE_BOOL, &H::on_transaction<COMMIT>},
        {"PDO::rollBack", MAY_BE_BOOL, &H::on_transaction<ROLLBACK>},
        {"PDO::prepare", MAY_BE_OBJECT, &H::on_prepare},
        {"PDO::query", MAY_BE_FALSE | MAY_BE_OBJECT, &H::on_query},
        {"PDO::exec", MAY_BE_FALSE | MAY_BE_LONG, &H::on_query},
        {"PDOStatement::bindValue", MAY_BE_TRUE, &H::on_bind},
        {"PDOStatement::bindParam", MAY_BE_TRUE, &H::on_bind},
        {"PDOStatement::execute", kBefore, &H::on_enter_execute},
        {"PDOStatement::execute", MAY_BE_BOOL, &H::on_execute},
    };
    install("PDO", kHooks);
  }

 private:
  std::string get_error_message(zval* subject) const override {
    const YVal info = call_method(subject, "errorinfo", "PDO[Statement]::errorInfo()");
    zend_array* error = array_of(info.get());
    if (!error || zend_hash_num_elements(error) < 3) return {};
    // An exception that did not come from the database says more than "no error" does.
    if (EG(exception) && text_of(zend_hash_index_find(error, 0)) == "00000") return {};
    return sqlstate_text(error);
  }

  void on_connect(const Call& call) {
    note_password(call.arg(2));
    const auto given = text_of(call.arg(0));
    if (!given) return;
    std::string dsn = without_secrets(clean_pdo_dsn(*given));
    const zval* object = call.is_method() ? call.subject() : call.result();
    if (!is_of(object, MAY_BE_OBJECT)) return;
    const auto connection = add_connection(object, std::move(dsn));
    connection->scanner = get_dialect(*given);
    // Its session is followed as mysqli's is, autocommit included, whether the attribute or a text sets it.
    connection->mysql = YUtils::equals_ignore_case(given->substr(0, given->find(':')), "mysql");
  }

  template <StatementType kType>
  void on_transaction(const Call& call) {
    if (!refused_by_pdo()) record_transaction_call(call, kType);
  }

  void on_prepare(const Call& call) {
    const auto connection = connection_of(call.subject());
    const auto sql = text_of(call.arg(0));
    if (connection && sql) prepare<PdoPrepared>(call, connection, call.result(), *sql);
  }

  void on_query(const Call& call) {
    const auto connection = connection_of(call.subject());
    const auto sql = text_of(call.arg(0));
    if (!connection || !sql) return;
    Statement made = query(call, connection, *sql);
    if (settle(made, !call.failed(), call.subject())) {
      const auto count = integer_of(call.result());
      made.set_affected_rows(count ? *count : get_affected_rows(call.result()));
    }
    finalize_query(std::move(made));
  }

  void on_bind(const Call& call) {
    const auto prepared = prepared_of(call.subject());
    if (!prepared) return;
    // A name, or a position in any form that the method takes as an integer.
    const auto name = text_of(call.arg(0));
    const auto number = integer_arg_of(call.arg(0));
    if (!number) {
      YLOG(Debug, "Missing parameter name or position");
      return;
    }
    prepared->duration += call.duration();
    prepared->params.bind(name ? BoundParams::Key(get_param_name(*name)) : *number - 1, call.variable(1),
                          get_param_type(integer_arg_of(call.arg(2)).value_or(kParamStr)));
  }

  void on_enter_execute(const Call& call) {
    const auto prepared = prepared_of<PdoPrepared>(call.subject());
    if (!prepared) return;
    if (array_of(call.arg(0))) return prepared->params.clear();
    prepared->text = prepared->params.substitute(prepared->sql);
  }

  // An array's values are read only now, so that the driver is the first to turn an object into its text.
  void on_execute(const Call& call) {
    const auto prepared = prepared_of<PdoPrepared>(call.subject());
    if (!prepared) return;
    std::optional<std::string> text = std::exchange(prepared->text, std::nullopt);
    if (zend_array* values = array_of(call.arg(0))) {
      text.reset();
      YentArray(values).for_each([&](zend_long index, const zend_string* name, zval* value) {
        prepared->params.bind(name ? BoundParams::Key(get_param_name(Tessary::view(name))) : index, value);
      });
    }
    Statement made = execution(call, *prepared, std::move(text));
    if (settle(made, !call.failed(), call.subject()))
      made.set_affected_rows(get_affected_rows(call.subject()));
    finalize_query(std::move(made));
  }
};

}  // namespace

std::unique_ptr<Handler> make_pdo_handler(Queries& queries) {
  return std::make_unique<PdoHandler>(queries);
}

}  // namespace Lumo::Sql
