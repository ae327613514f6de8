// SQL for the calls of pg_insert, pg_select, pg_update and pg_delete, which take arrays in place of it. The
// text is only shown; its values are PostgreSQL's literals. Request thread only.
#pragma once

#include <string>
#include <string_view>

#include "core/php/engine.h"
#include "lumo/sql/lumo_sql_scanner.h"

namespace Lumo::Sql {

// How the extension writes the values, by its flags.
enum class Quoting : uint8_t {
  // As it converts them for their columns: a text in E'...', in which a backslash escapes.
  Converted,
  // With PGSQL_CONV_FORCE_NULL as well: so, but an empty text is NULL, as it is for a column of any type
  // other than text.
  ConvertedForcingNull,
  // PGSQL_DML_ESCAPE: a text in '...'.
  Escaped,
  // PGSQL_DML_NO_CONV: a text and a column's name as they stand, as SQL of the script's own.
  Raw,
};

// An insert has no conditions; a select and a delete have no values. A select's conditions may be null.
std::string table_function_text(StatementType type, std::string_view table, zend_array* values,
                                zend_array* conditions, Quoting quoting = Quoting::Converted);

}  // namespace Lumo::Sql
