/*
 * Answers, from its leading words, whether a MySQL text makes the server commit and whether it
 * sets the autocommit mode. Both questions run a Words cursor over the text, which hands out one
 * word at a time and stays put when an expected word is not there, so alternatives can be tried
 * one after another. A text of several statements is first parted by the caller's Scanner, and
 * each piece is then judged alone. Nothing is copied, so the words are views into the caller's
 * text.
 */
#include "lumo/sql/lumo_sql_mysql_text.h"

#include <algorithm>
#include <initializer_list>

#include "ycommon/yutils.h"

namespace Lumo::Sql {

namespace {

// "@" and "." belong to a word so that "@@SESSION.AUTOCOMMIT" comes as one word and can be
// compared whole.
constexpr bool is_word_byte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '@' || byte == '.' || byte == '$' || static_cast<unsigned char>(byte) >= 0x80;
}

// The words of a text as the server reads them: past white space and comments, into the code that a "/*!"
// comment holds. A byte of punctuation is a word of its own.
class Words {
 public:
  explicit Words(std::string_view sql) : sql_(sql) {}

  // Empty only at the end of the text.
  std::string_view next() {
    skip();
    const size_t start = at_;
    while (at_ < sql_.size() && is_word_byte(sql_[at_])) ++at_;
    // Without this step a "=" would give an empty word and the cursor would never get past it.
    if (at_ == start && at_ < sql_.size()) ++at_;
    return sql_.substr(start, at_ - start);
  }

  // Takes the next word when it is `word`, in any case.
  bool take(std::string_view word) {
    // Taken before the skip in next(), so that a failed take leaves the same word for the next
    // alternative.
    const size_t before = at_;
    if (YUtils::equals_ignore_case(next(), word)) return true;
    at_ = before;
    return false;
  }

 private:
  void skip() {
    while (at_ < sql_.size()) {
      const std::string_view rest = sql_.substr(at_);
      if (YUtils::kWhitespace.find(rest[0]) != std::string_view::npos) {
        ++at_;
      } else if (rest.starts_with("/*!") || rest.starts_with("/*M!")) {
        at_ += rest[2] == '!' ? 3 : 4;
        while (at_ < sql_.size() && sql_[at_] >= '0' && sql_[at_] <= '9') ++at_;
      } else if (rest.starts_with("/*")) {
        at_ = std::min(sql_.find("*/", at_ + 2), sql_.size() - 2) + 2;
      } else if (rest.starts_with('#') ||
                 (rest.starts_with("--") &&
                  (rest.size() == 2 || static_cast<unsigned char>(rest[2]) <= ' '))) {
        at_ = std::min(sql_.find('\n', at_), sql_.size());
      } else {
        return;
      }
    }
  }

  std::string_view sql_;
  size_t at_ = 0;
};

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words,
                             [&](std::string_view each) { return YUtils::equals_ignore_case(word, each); });
}

}  // namespace

bool causes_implicit_commit(std::string_view sql) {
  Words words(sql);
  const std::string_view first = words.next();
  if (is_one_of(first, {"CREATE", "DROP"})) {
    // Both words are optional, so "CREATE OR REPLACE TEMPORARY TABLE t" still reaches TEMPORARY
    // and gives false.
    if (words.take("OR")) words.take("REPLACE");
    return !words.take("TEMPORARY");
  }
  if (YUtils::equals_ignore_case(first, "CHECK")) return words.take("TABLE");
  if (is_one_of(first, {"CACHE", "LOAD"})) return words.take("INDEX");
  if (YUtils::equals_ignore_case(first, "SET")) return words.take("PASSWORD");
  return is_one_of(first, {"ALTER", "RENAME", "TRUNCATE", "LOCK", "GRANT", "REVOKE", "ANALYZE", "OPTIMIZE",
                           "REPAIR", "FLUSH", "RESET"});
}

bool any_causes_implicit_commit(std::string_view sql, const Scanner& dialect) {
  std::string_view piece;
  for (size_t position = 0; !(piece = dialect.get_next_statement(sql, position)).empty();) {
    if (causes_implicit_commit(piece)) return true;
  }
  return false;
}

std::optional<bool> autocommit_set_by(std::string_view sql) {
  Words words(sql);
  if (!words.take("SET")) return std::nullopt;
  const bool scoped = words.take("SESSION") || words.take("LOCAL");
  // The "@@" spellings carry their own scope and are tried only when no scope word came first.
  // GLOBAL is not taken, so a text that sets the global value gives nothing.
  const bool named = words.take("AUTOCOMMIT") ||
                     (!scoped && (words.take("@@SESSION.AUTOCOMMIT") || words.take("@@LOCAL.AUTOCOMMIT") ||
                                  words.take("@@AUTOCOMMIT")));
  // "=" or ":=".
  words.take(":");
  if (!named || !words.take("=")) return std::nullopt;
  const std::string_view value = words.next();
  if (is_one_of(value, {"1", "ON", "TRUE", "DEFAULT"})) return true;
  if (is_one_of(value, {"0", "OFF", "FALSE"})) return false;
  return std::nullopt;
}

}  // namespace Lumo::Sql
