// Reads SQL text the way one database does, as far as its first word, its quotes, its comments and its
// placeholders go, and writes values as that database's literals. What comes of it is only shown, never
// executed. Takes any bytes, on any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo::Sql {

// The numbers are those of the report.
enum class StatementType : uint8_t {
  SELECT,
  INSERT,
  UPDATE,
  REPLACE,
  DELETE,
  CREATE,
  ALTER,
  DROP,
  BEGIN,
  COMMIT,
  ROLLBACK,
  GRANT,
  CALL,
  OTHER,
};

// By what the text starts with, after white space and comments; that need not be a whole word. A rollback to
// a savepoint ends no transaction, and is OTHER, as SAVEPOINT and RELEASE are. Comments nest where the
// dialect nests them: see Scanner::type_of.
StatementType get_statement_type(std::string_view sql, bool nested_comments = false);

// What one statement says it does to the transaction. BEGINS: BEGIN on its own or with the words of a
// transaction after it (not a block's BEGIN), START TRANSACTION, XA START. ENDS: COMMIT, ROLLBACK but to a
// savepoint, ABORT, XA COMMIT and XA ROLLBACK. END: END [WORK | TRANSACTION], which ends a transaction where
// the database has that word for COMMIT, and a block where it does not. CHAINS: COMMIT, ROLLBACK or ABORT
// [WORK | TRANSACTION] AND CHAIN, which ends the transaction and begins the next one at once. END_CHAINS: END
// [WORK | TRANSACTION] AND CHAIN, which does so where END is COMMIT.
enum class TransactionWord : uint8_t { NONE, BEGINS, ENDS, END, CHAINS, END_CHAINS };
TransactionWord get_transaction_word(std::string_view sql, bool nested_comments = false);

// END, with AND CHAIN or without: a COMMIT where the database has that word for it.
constexpr bool is_end(TransactionWord word) {
  return word == TransactionWord::END || word == TransactionWord::END_CHAINS;
}

struct Placeholder {
  // With its colon or other sign; empty for "?", "?1" and "$1".
  std::string_view name;
  // Which of the values bound by position it stands for, from 0.
  int64_t index;
  size_t position;
  size_t length;
};

// The character sets of a MySQL or MariaDB session in which a byte after the first of a character may be a
// backslash, a quote of a name or other ASCII, so that the text is read, and a value written, by characters.
// In any other set such a byte is never ASCII, and bytes do.
enum class Charset : uint8_t { BYTES, BIG5, CP932, GB18030, GBK, SJIS };

// By the name that the server and its client give the set: "gbk". Any other is BYTES.
Charset charset_named(std::string_view name);

// A dialect is a set of flags: its own quotes and comments, the placeholders of the driver that reads it, and
// how it writes values. Every dialect has '...' and "...", in which a doubled quote stands for one, comments
// from "--" to the end of the line and between "/*" and "*/", and writes a text between single quotes.
class Scanner {
 public:
  enum Flags : uint32_t {
    // "?", but not "??", which stands for a question mark.
    POSITIONAL_PLACEHOLDERS = 1 << 0,
    // "$1".
    NUMBERED_PLACEHOLDERS = 1 << 1,
    // ":name", but not "::".
    NAMED_PLACEHOLDERS = 1 << 2,
    // Also "?1", "@name" and "$name". A name that comes again has its number again, and a "?" takes the
    // number after the highest so far.
    SQLITE_PLACEHOLDERS = 1 << 3,

    // In quotes, a backslash makes the next byte ordinary; a text is written with backslashes.
    BACKSLASH_ESCAPES = 1 << 4,
    // E'...' is a text in which a backslash does that.
    ESCAPE_STRINGS = 1 << 5,
    // $tag$...$tag$, where a tag is empty or a name. A dollar sign after a name's byte belongs to the name.
    DOLLAR_QUOTES = 1 << 6,
    BACKTICKS = 1 << 7,
    // [...].
    BRACKETS = 1 << 8,
    // From "#" to the end of the line.
    HASH_COMMENTS = 1 << 9,
    // "--" starts a comment only before white space, a control byte or the end.
    SPACED_DASH_COMMENTS = 1 << 10,
    NESTED_COMMENTS = 1 << 11,
    // What "/*!" or "/*M!" opens is code.
    CODE_COMMENTS = 1 << 12,

    // The database gets a text only up to its first NUL.
    NUL_ENDS_TEXT = 1 << 13,
    // TRUE and FALSE, not 1 and 0.
    BOOLEAN_WORDS = 1 << 14,
    // 9e999 is infinite, a value that is not a number is stored as NULL, and a whole real needs its point; a
    // text holds a NUL only when it is joined to one that char(0) makes.
    SQLITE_REALS = 1 << 15,
    // "??" is sent as one question mark, and is written so.
    ESCAPED_QUESTION_MARKS = 1 << 16,
    // "..." is a name, in which a backslash is an ordinary byte, as in MySQL's ANSI_QUOTES mode.
    ANSI_QUOTES = 1 << 17,
  };

  // The databases, without their drivers' placeholders.
  static constexpr unsigned kMysql =
      BACKSLASH_ESCAPES | BACKTICKS | HASH_COMMENTS | SPACED_DASH_COMMENTS | CODE_COMMENTS;
  static constexpr unsigned kPostgresql =
      ESCAPE_STRINGS | DOLLAR_QUOTES | NESTED_COMMENTS | NUL_ENDS_TEXT | BOOLEAN_WORDS;
  static constexpr unsigned kSqlite = BACKTICKS | BRACKETS | SQLITE_REALS;
  static constexpr unsigned kOracle = BOOLEAN_WORDS;
  static constexpr unsigned kSqlServer = BRACKETS | NESTED_COMMENTS;
  static constexpr unsigned kStandard = 0;

  constexpr explicit Scanner(unsigned flags, Charset charset = Charset::BYTES)
      : flags_(flags), charset_(charset) {}

  // The same dialect with `flags` set or cleared, as a session's mode changes how its server reads text.
  constexpr Scanner with(unsigned flags, bool set) const {
    return Scanner(set ? flags_ | flags : flags_ & ~flags, charset_);
  }
  // The same in another character set, as a session's client has it.
  constexpr Scanner with(Charset charset) const { return Scanner(flags_, charset); }

  // As get_statement_type, with this dialect's comments.
  StatementType type_of(std::string_view sql) const {
    return get_statement_type(sql, (flags_ & NESTED_COMMENTS) != 0);
  }

  TransactionWord transaction_word_of(std::string_view sql) const {
    return get_transaction_word(sql, (flags_ & NESTED_COMMENTS) != 0);
  }

  // In the order of the text.
  std::vector<Placeholder> scan_params(std::string_view sql) const;

  // `append_value` adds what a placeholder stands for to the text, or answers false to leave it as written.
  // `count` is how many placeholders the server found, where that is known: when only the reading of "..."
  // as a name gives that many, the text is read so. The server's mode does not say whether it reads so.
  std::string substitute(std::string_view sql,
                         const std::function<bool(const Placeholder&, std::string&)>& append_value,
                         std::optional<size_t> count = std::nullopt) const;

  // The statement at `position`, without its semicolon, and moves past it. A piece that holds nothing but
  // comments is none. Empty when there is none left.
  std::string_view get_next_statement(std::string_view sql, size_t& position) const;

  // The text with each text literal whose value is longer than `limit` cut inside its quotes, as its own
  // escapes stand, so that its value with `mark` after it takes no more than `limit` bytes. Used on a text
  // that a driver wrote with its values in place.
  std::string cut_texts(std::string_view sql, size_t limit, std::string_view mark) const;

  // Of the longest start of `text`, `length` bytes at most, that ends between two characters of the set.
  size_t whole_characters(std::string_view text, size_t length) const;

  // Literals that the database reads back as the value. A MySQL text is escaped as mysqlnd escapes it, by
  // the characters of the session's set, and the byte that starts a character that is not whole gets its
  // backslash too, so that it cannot join the escape after it.
  void append_text(std::string& text, std::string_view value) const;
  void append_real(std::string& text, double value) const;
  void append_truth(std::string& text, bool value) const;

 private:
  // Each returns where what starts at `position` ends, or `position` when nothing of its kind starts there.
  size_t end_of_quote(std::string_view sql, size_t position) const;
  // Just past the quote that closes the one at `start`.
  size_t end_of_quoted(std::string_view sql, size_t start, char closing, bool backslashes) const;
  // Of the whole character of several bytes at `position`; 0 when none starts there.
  size_t character_length(std::string_view sql, size_t position) const;
  // Just past the character at `position`, which is one byte `by_bytes`. A loop over the text reads the set
  // once, as it passes every byte.
  size_t past_character(std::string_view sql, size_t position, bool by_bytes) const {
    return position + (by_bytes ? 1 : std::max<size_t>(character_length(sql, position), 1));
  }
  // Whether a backslash escapes in the single quote at `position`.
  bool escapes_in_quote(std::string_view sql, size_t position) const;
  size_t end_of_comment(std::string_view sql, size_t position) const;
  struct Found;
  // Of a placeholder, or of the bytes that look like one and are not; adds a placeholder that it finds.
  size_t end_of_placeholder(std::string_view sql, size_t position, Found& found) const;
  void add_name(std::string_view name, size_t position, Found& found) const;
  std::vector<Placeholder> scan(std::string_view sql, bool with_escapes) const;

  unsigned flags_;
  Charset charset_;
};

}  // namespace Lumo::Sql
