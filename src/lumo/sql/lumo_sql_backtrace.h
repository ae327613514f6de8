// The call stack of a statement, with the calls' arguments. Request thread only.
//
// A page runs hundreds of statements under calls whose arguments reach most of its data, so each backtrace
// has a fixed allowance of bytes, and the work is in proportion to what is written. No script code runs: a
// jsonSerialize method might use the very connection whose result is still unread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/php/tessary_stack_trace.h"
#include "lumo/sql/lumo_sql_wire.h"

namespace Lumo::Sql {

// Ends whatever is reported only in part.
inline constexpr std::string_view kCut = "...cut...";

struct Backtrace {
  // A StackTrace message.
  std::string encoded;
  // How many of the request's secrets were kept out of it.
  size_t secrets_known = 0;
};

class BacktraceWriter {
 public:
  static constexpr size_t kMaxFrames = 256;

  // No argument that contains it is reported.
  void add_secret(std::string_view secret);

  std::shared_ptr<Backtrace> write(const Tessary::StackTrace& stack, bool with_arguments);

  // Hides the secrets of the connections that were opened after it was written.
  void hide_later_secrets(Backtrace& backtrace) const;

 private:
  std::vector<std::string> secrets_;
  WireWriter out_;
};

}  // namespace Lumo::Sql
