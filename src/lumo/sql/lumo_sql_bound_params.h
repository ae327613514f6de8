// The values bound to a statement, and the statement's text with them in place. Request thread only.
//
// A plain value is written out when it is bound, and not kept. A variable is kept, to be read at each
// execution, and must be let go of when the driver lets go of it: a reference that only we hold would change
// how the script's arrays are copied and when its objects die. Letting go can run the script's destructors.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/php/yval.h"
#include "lumo/sql/lumo_sql_scanner.h"

namespace Lumo::Sql {

// How a value is shown, in the literal of the statement's dialect. A null is NULL whatever its type, but for
// data sent apart. An object shown as a text is "<object CLASS>": the text that the driver made of it is not
// known without running the script's code, which the report never does.
enum class ParamType : uint8_t {
  STRING,
  INTEGER,
  DOUBLE,
  BOOLEAN,
  BLOB,
  NULL_VALUE,
  // An integer, but a value beyond 64 bits is its text, as mysqlnd sends it.
  INTEGER_OR_TEXT,
  // Data that may be sent apart before the execution, as mysqli's "b" is: "<blob>" once it was, else an empty
  // text.
  LONG_DATA,
};

class BoundParams {
 public:
  // A position from 0, or a name as the text has it.
  using Key = std::variant<int64_t, std::string>;

  // The values are written as `dialect` writes them. Longer texts are cut to the limit that the settings give
  // when each value is written out.
  explicit BoundParams(Scanner dialect) : dialect_(dialect) {}

  // A reference binds the variable.
  void bind(Key key, zval* value, ParamType type = ParamType::STRING);
  // As texts, each at the position that its key gives; an element with a name is left out.
  void bind_list(zend_array* values);
  void clear();
  // A value of type LONG_DATA was sent apart, until the next execution.
  void send_apart(int64_t position);
  void clear_sent_apart();
  // For the values bound from now on, and for the variables.
  void set_dialect(Scanner dialect) { dialect_ = dialect; }
  const Scanner& dialect() const { return dialect_; }

  // `count` is how many placeholders the server found in it, if that is known (see Scanner::substitute).
  std::string substitute(std::string_view sql, std::optional<size_t> count = std::nullopt) const;
  // A text that the driver made with the values in place, with each long text in it cut as a value is.
  std::string cut_texts(std::string_view sql) const;
  // Whether a value shows as a stand-in for an object that the driver turns into its text, which only the
  // driver's own state can tell.
  bool shows_object() const;

  // How an object shows where the text that the driver made of it cannot be had: its class, and nothing that
  // would call the script's code.
  static void append_stand_in(std::string& text, const zend_object* object);

 private:
  struct BoundParam {
    YVal variable;
    ParamType type = ParamType::STRING;
    bool sent_apart = false;
    std::string shown;
    bool object = false;
  };

  static bool is_object_text(const zval* value, ParamType type) {
    return Z_TYPE_P(value) == IS_OBJECT && type == ParamType::STRING;
  }

  void show(std::string& text, zval* value, ParamType type) const;

  Scanner dialect_;
  std::map<Key, BoundParam> params_;
};

}  // namespace Lumo::Sql
