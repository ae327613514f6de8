// The values bound to a statement, and the statement's text with them in place. Request thread only.
//
// A plain value is written out when it is bound, and not kept. A variable is kept, to be read at each
// execution, and must be let go of when the driver lets go of it: a reference that only we hold would change
// how the script's arrays are copied and when its objects die. Letting go can run the script's destructors.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "core/php/yval.h"
#include "lumo/sql/lumo_sql_scanner.h"

namespace Lumo::Sql {

// How a value is shown, in the literal of the statement's dialect. A null is NULL whatever its type.
enum class ParamType : uint8_t { STRING, INTEGER, DOUBLE, BOOLEAN, BLOB, NULL_VALUE };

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

  std::string substitute(std::string_view sql) const;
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
