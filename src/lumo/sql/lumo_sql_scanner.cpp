/*
 * Reads SQL in the dialect that a Scanner's flags and character set describe, looking only at
 * quotes, comments, placeholders and leading words. The helpers that find the end of a quote or
 * comment return the position they were given when none starts there, so callers try one after
 * another and step on by themselves. An unclosed quote or block comment runs to the end of the
 * text. Substitution copies the text between the placeholders that a scan found, and the append
 * methods write values as literals of the same dialect. Names and statements are returned as
 * views, so the text must outlive them.
 */
#include "lumo/sql/lumo_sql_scanner.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "ycommon/yutils.h"

namespace Lumo::Sql {

namespace {

using enum StatementType;

// The index of what a substitution writes as one question mark.
constexpr int64_t kEscapedQuestionMark = INT64_MIN;

// Compared as prefixes by get_statement_type. No keyword here is the start of another, so their
// order does not matter.
constexpr std::pair<std::string_view, StatementType> kKeywords[] = {
    {"SELECT", SELECT}, {"INSERT", INSERT},     {"UPDATE", UPDATE}, {"REPLACE", REPLACE}, {"DELETE", DELETE},
    {"CREATE", CREATE}, {"ALTER", ALTER},       {"DROP", DROP},     {"BEGIN", BEGIN},     {"START", BEGIN},
    {"COMMIT", COMMIT}, {"ROLLBACK", ROLLBACK}, {"GRANT", GRANT},   {"CALL", CALL},
};

constexpr bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

constexpr bool is_name_byte(char byte) {
  return is_digit(byte) || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_';
}

// Of a word to PostgreSQL, which also takes every byte of a multibyte character.
constexpr bool is_tag_byte(char byte) {
  return is_name_byte(byte) || static_cast<unsigned char>(byte) >= 0x80;
}

// A "$" inside a word is part of it: in "a$1" there is neither a placeholder nor the start of a
// dollar quote.
constexpr bool is_word_byte(char byte) {
  return is_tag_byte(byte) || byte == '$';
}

// Whether a byte may start a quote, a comment or a placeholder in some dialect. Most bytes do not, and cost
// no more than this.
constexpr bool is_special(char byte) {
  // Every byte at which end_of_quote, end_of_comment or end_of_placeholder acts must be listed
  // here. The scanning loops pass over any other byte without asking them.
  switch (byte) {
    case '\'':
    case '"':
    case '`':
    case '[':
    case '-':
    case '/':
    case '#':
    case '?':
    case ':':
    case '$':
    case '@':
      return true;
    default:
      return false;
  }
}

// Gives back `start` itself when no byte belongs, which callers read as an empty run.
template <typename Predicate>
size_t end_of_run(std::string_view sql, size_t start, Predicate belongs) {
  while (start < sql.size() && belongs(sql[start])) ++start;
  return start;
}

// The line feed itself is left to the caller, to whom it is white space. Without one, the line
// ends with the text.
size_t end_of_line(std::string_view sql, size_t start) {
  return std::min(sql.find('\n', start), sql.size());
}

// Compared as unsigned, since a plain char may be signed and bytes from 0x80 up would then be
// negative.
constexpr bool is_in(char byte, unsigned char low, unsigned char high) {
  return static_cast<unsigned char>(byte) >= low && static_cast<unsigned char>(byte) <= high;
}

// Whether `byte` starts a character of several bytes in the set, whole or not.
constexpr bool starts_character(Charset charset, char byte) {
  switch (charset) {
    case Charset::BIG5:
      return is_in(byte, 0xA1, 0xF9);
    case Charset::CP932:
    case Charset::SJIS:
      return is_in(byte, 0x81, 0x9F) || is_in(byte, 0xE0, 0xFC);
    case Charset::GB18030:
    case Charset::GBK:
      return is_in(byte, 0x81, 0xFE);
    case Charset::BYTES:
      break;
  }
  return false;
}

// Of the whole character of several bytes at `at`; 0 when none starts there.
size_t length_of_character(Charset charset, std::string_view text, size_t at) {
  // `at` must lie inside the text. A first byte with nothing after it is no whole character. The
  // second byte matters because it can look like ASCII: in GBK, 0xBF 0x5C is one character, and
  // its 0x5C is no backslash.
  if (!starts_character(charset, text[at]) || at + 1 >= text.size()) return 0;
  const char second = text[at + 1];
  switch (charset) {
    case Charset::BIG5:
      return is_in(second, 0x40, 0x7E) || is_in(second, 0xA1, 0xFE) ? 2 : 0;
    case Charset::CP932:
    case Charset::SJIS:
      return is_in(second, 0x40, 0x7E) || is_in(second, 0x80, 0xFC) ? 2 : 0;
    case Charset::GBK:
      return is_in(second, 0x40, 0x7E) || is_in(second, 0x80, 0xFE) ? 2 : 0;
    case Charset::GB18030:
      if (is_in(second, 0x40, 0x7E) || is_in(second, 0x80, 0xFE)) return 2;
      // The form of four bytes has a digit as its second and fourth byte: 0x81 0x30 0x81 0x30
      // gives 4. The second bytes of the shorter form start at 0x40, so the two cannot be
      // confused.
      return is_in(second, 0x30, 0x39) && at + 3 < text.size() && is_in(text[at + 2], 0x81, 0xFE) &&
                     is_in(text[at + 3], 0x30, 0x39)
                 ? 4
                 : 0;
    case Charset::BYTES:
      break;
  }
  return 0;
}

// What a MySQL text writes with a backslash before it.
constexpr std::string_view kEscapedBytes{"'\\\0\n\r\"\032", 7};

// Expects a byte of kEscapedBytes or the first byte of a broken character. Bytes without a letter
// of their own follow the backslash unchanged.
void append_escaped(std::string& text, char byte) {
  text += '\\';
  switch (byte) {
    case '\0':
      text += '0';
      break;
    case '\n':
      text += 'n';
      break;
    case '\r':
      text += 'r';
      break;
    // Octal for byte 26, Control-Z, which MySQL writes as "\Z".
    case '\032':
      text += 'Z';
      break;
    default:
      text += byte;
  }
}

size_t end_of_block(std::string_view sql, size_t start, bool nested) {
  if (!nested) {
    const size_t found = sql.find("*/", start + 2);
    return found == std::string_view::npos ? sql.size() : found + 2;
  }
  size_t depth = 0;
  for (size_t at = start; at + 1 < sql.size();) {
    if (sql[at] == '/' && sql[at + 1] == '*') {
      ++depth;
      at += 2;
    } else if (sql[at] == '*' && sql[at + 1] == '/') {
      at += 2;
      // The depth is at least 1 here, because the first round has counted the opening at `start`.
      if (--depth == 0) return at;
    } else {
      ++at;
    }
  }
  return sql.size();
}

// What is left after the white space and comments at its start, in any dialect's way of writing them but for
// nesting. What MySQL's "/*!" and "/*M!" open is code, read on from after their version number.
std::string_view code_of(std::string_view sql, bool nested_comments) {
  // Each round passes one comment with the white space before it. The result is empty when no code
  // is left.
  for (size_t at = 0;;) {
    at = std::min(sql.find_first_not_of(YUtils::kWhitespace, at), sql.size());
    const std::string_view rest = sql.substr(at);
    if (rest.starts_with("--") || rest.starts_with('#')) {
      at = end_of_line(sql, at);
    } else if (rest.starts_with("/*!") || rest.starts_with("/*M!")) {
      at = end_of_run(sql, at + (rest[2] == '!' ? 3 : 4), is_digit);
    } else if (rest.starts_with("/*")) {
      at = end_of_block(sql, at, nested_comments);
    } else {
      return rest;
    }
  }
}

// Whether `sql` starts with the word, and then where its code goes on.
bool take_word(std::string_view& sql, std::string_view word, bool nested_comments) {
  // `sql` must already be at code, as code_of leaves it. It moves only on success, so a failed
  // take can be followed by another.
  if (!YUtils::equals_ignore_case(sql.substr(0, word.size()), word)) return false;
  // The word must end here: "BEGINNING" is not BEGIN, while "BEGIN;" is.
  if (sql.size() > word.size() && is_word_byte(sql[word.size()])) return false;
  sql = code_of(sql.substr(word.size()), nested_comments);
  return true;
}

// ROLLBACK [WORK | TRANSACTION] TO [SAVEPOINT] name undoes only what came after the savepoint.
bool is_rollback_to_savepoint(std::string_view sql, bool nested_comments) {
  // Works on its own copy of the view, so the caller can still read the ROLLBACK when this gives
  // false.
  if (!take_word(sql, "ROLLBACK", nested_comments)) return false;
  if (!take_word(sql, "WORK", nested_comments)) take_word(sql, "TRANSACTION", nested_comments);
  return take_word(sql, "TO", nested_comments);
}

// Stops at the first word that matches, and so takes one at most.
bool take_any(std::string_view& sql, std::initializer_list<std::string_view> words, bool nested_comments) {
  return std::ranges::any_of(words,
                             [&](std::string_view word) { return take_word(sql, word, nested_comments); });
}

}  // namespace

// Sets not listed are read byte by byte. That suits UTF-8, where no byte of a longer character can
// be mistaken for a quote or a backslash.
Charset charset_named(std::string_view name) {
  constexpr std::pair<std::string_view, Charset> kSets[] = {{"big5", Charset::BIG5},
                                                            {"cp932", Charset::CP932},
                                                            {"gb18030", Charset::GB18030},
                                                            {"gbk", Charset::GBK},
                                                            {"sjis", Charset::SJIS}};
  for (const auto& [known, charset] : kSets) {
    if (YUtils::equals_ignore_case(name, known)) return charset;
  }
  return Charset::BYTES;
}

// `position` must be inside the text. 0 means that the byte stands alone, and the caller steps
// over it by one.
size_t Scanner::character_length(std::string_view sql, size_t position) const {
  if (charset_ == Charset::BYTES || static_cast<unsigned char>(sql[position]) < 0x80) return 0;
  return length_of_character(charset_, sql, position);
}

// A doubled quote closes and opens again, but for a bracket, which is not its own opening.
size_t Scanner::end_of_quoted(std::string_view sql, size_t start, char closing, bool backslashes) const {
  // With no escapes and no longer characters, the closing quote can be searched for directly.
  if (!backslashes && charset_ == Charset::BYTES) {
    size_t found = std::min(sql.find(closing, start + 1), sql.size());
    // In "[a]]b]" the first bracket found is doubled, so the search goes on after the pair and the
    // name ends with the last one.
    while (closing == ']' && found + 1 < sql.size() && sql[found + 1] == ']') {
      found = std::min(sql.find(']', found + 2), sql.size());
    }
    return std::min(found + 1, sql.size());
  }
  for (size_t at = start + 1; at < sql.size(); ++at) {
    if (const size_t length = character_length(sql, at)) {
      // The loop's own increment adds the last byte.
      at += length - 1;
    } else if (sql[at] == closing) {
      if (closing != ']' || at + 1 == sql.size() || sql[at + 1] != ']') return at + 1;
      ++at;
    } else if (backslashes && sql[at] == '\\') {
      // The byte after a backslash is passed unseen, so the middle quote in 'a\'b' does not close
      // the text.
      ++at;
    }
  }
  return sql.size();
}

// Takes one word after another off the front. The order counts: a rollback to a savepoint must be
// ruled out before ROLLBACK is read as an end.
TransactionWord get_transaction_word(std::string_view sql, bool nested_comments) {
  using enum TransactionWord;
  sql = code_of(sql, nested_comments);
  const bool xa = take_word(sql, "XA", nested_comments);
  if (take_word(sql, "BEGIN", nested_comments)) {
    // BEGIN also opens a block of procedural code. It begins a transaction only when nothing
    // follows, or one of the words below; "BEGIN x := 1" gives NONE.
    if (xa || sql.empty() || sql.starts_with(';')) return BEGINS;
    return take_any(sql,
                    {"WORK", "TRAN", "TRANSACTION", "DISTRIBUTED", "DEFERRED", "IMMEDIATE", "EXCLUSIVE",
                     "ISOLATION", "READ", "NOT", "DEFERRABLE"},
                    nested_comments)
               ? BEGINS
               : NONE;
  }
  if (take_word(sql, "START", nested_comments)) {
    return xa || take_word(sql, "TRANSACTION", nested_comments) ? BEGINS : NONE;
  }
  if (is_rollback_to_savepoint(sql, nested_comments)) return NONE;
  if (take_any(sql, {"COMMIT", "ROLLBACK", "ABORT"}, nested_comments)) {
    if (!take_word(sql, "WORK", nested_comments)) take_word(sql, "TRANSACTION", nested_comments);
    // "COMMIT AND CHAIN" gives CHAINS. In "COMMIT AND NO CHAIN" the second take fails, which
    // leaves ENDS.
    return !xa && take_word(sql, "AND", nested_comments) && take_word(sql, "CHAIN", nested_comments) ? CHAINS
                                                                                                     : ENDS;
  }
  // END has results of its own, since the word can also close a block. "XA END" is left out and
  // gives NONE.
  if (!xa && take_word(sql, "END", nested_comments)) {
    const bool worded = take_any(sql, {"WORK", "TRANSACTION"}, nested_comments);
    if (take_word(sql, "AND", nested_comments)) {
      if (take_word(sql, "CHAIN", nested_comments)) return END_CHAINS;
      return take_word(sql, "NO", nested_comments) && take_word(sql, "CHAIN", nested_comments) ? END : NONE;
    }
    // Anything else after a bare END, as in "END IF", gives NONE.
    return worded || sql.empty() || sql.starts_with(';') ? END : NONE;
  }
  return NONE;
}

StatementType get_statement_type(std::string_view sql, bool nested_comments) {
  sql = code_of(sql, nested_comments);
  for (const auto& [keyword, type] : kKeywords) {
    if (!YUtils::equals_ignore_case(sql.substr(0, keyword.size()), keyword)) continue;
    // ROLLBACK TO leaves the transaction open, so it is not reported as a ROLLBACK.
    return type == ROLLBACK && is_rollback_to_savepoint(sql, nested_comments) ? OTHER : type;
  }
  return OTHER;
}

bool Scanner::escapes_in_quote(std::string_view sql, size_t position) const {
  // Setting bit 0x20 turns "E" into "e". The letter must stand alone: E'a\'b' has escapes, but in
  // LIKE'a' the E ends a longer word.
  const bool escape_string = flags_ & ESCAPE_STRINGS && position > 0 && (sql[position - 1] | 0x20) == 'e' &&
                             (position == 1 || !is_word_byte(sql[position - 2]));
  return flags_ & BACKSLASH_ESCAPES || escape_string;
}

size_t Scanner::end_of_quote(std::string_view sql, size_t position) const {
  switch (sql[position]) {
    case '\'':
      return end_of_quoted(sql, position, '\'', escapes_in_quote(sql, position));
    case '"':
      // Under ANSI_QUOTES the text in "..." is a name, where a backslash is an ordinary byte.
      return end_of_quoted(sql, position, '"', flags_ & BACKSLASH_ESCAPES && !(flags_ & ANSI_QUOTES));
    case '`':
      return flags_ & BACKTICKS ? end_of_quoted(sql, position, '`', false) : position;
    case '[':
      return flags_ & BRACKETS ? end_of_quoted(sql, position, ']', false) : position;
    case '$': {
      if (!(flags_ & DOLLAR_QUOTES) || (position > 0 && is_word_byte(sql[position - 1]))) return position;
      size_t end = position + 1;
      // A tag cannot start with a digit, which leaves "$1" to the placeholders. For "$$" the run
      // is empty and the tag is just the two signs.
      if (end < sql.size() && !is_digit(sql[end])) end = end_of_run(sql, end, is_tag_byte);
      if (end >= sql.size() || sql[end] != '$') return position;
      const std::string_view tag = sql.substr(position, end + 1 - position);
      // Only the same tag closes: "$fn$ a $$ b $fn$" is one quote, with the "$$" as part of its
      // text.
      const size_t closing = sql.find(tag, end + 1);
      return closing == std::string_view::npos ? sql.size() : closing + tag.size();
    }
    default:
      return position;
  }
}

size_t Scanner::end_of_comment(std::string_view sql, size_t position) const {
  const std::string_view rest = sql.substr(position);
  if (rest.starts_with('#')) return flags_ & HASH_COMMENTS ? end_of_line(sql, position) : position;
  if (rest.starts_with("--")) {
    // Where the dialect asks for the space, "5--1" is a subtraction and not the start of a
    // comment.
    const bool spaced = rest.size() == 2 || static_cast<unsigned char>(rest[2]) <= ' ';
    return !(flags_ & SPACED_DASH_COMMENTS) || spaced ? end_of_line(sql, position) : position;
  }
  if (!rest.starts_with("/*")) return position;
  if (flags_ & CODE_COMMENTS) {
    // Only the marker is passed, so that quotes and placeholders inside are found like those of
    // any other code.
    if (rest.substr(2).starts_with('!')) return position + 3;
    if (rest.substr(2).starts_with("M!")) return position + 4;
  }
  return end_of_block(sql, position, flags_ & NESTED_COMMENTS);
}

// What a scan has found so far. An escaped question mark is kept only for the substitution, which writes it.
struct Scanner::Found {
  // The index that the next placeholder without a number of its own gets, counted from 0.
  int64_t counter = 0;
  bool with_escapes = false;
  std::vector<Placeholder> list;
  // The number of each name, where a name that comes again has it again.
  std::unordered_map<std::string_view, int64_t> numbers;
};

void Scanner::add_name(std::string_view name, size_t position, Found& found) const {
  int64_t index = found.counter;
  // try_emplace keeps the number of a name seen before. ":a, :b, :a" gives 0, 1, 0 for SQLite and
  // 0, 1, 2 elsewhere.
  if (flags_ & SQLITE_PLACEHOLDERS) index = found.numbers.try_emplace(name, found.counter).first->second;
  // Numbers given earlier are below the counter, so they are equal only for a new entry.
  if (index == found.counter) ++found.counter;
  found.list.push_back({name, index, position, name.size()});
}

size_t Scanner::end_of_placeholder(std::string_view sql, size_t position, Found& found) const {
  // Returns a position after the sign even when there is no placeholder, which keeps the scan
  // moving.
  int64_t& counter = found.counter;
  const char sign = sql[position];
  const size_t next = position + 1;
  const size_t end_of_digits = end_of_run(sql, next, is_digit);
  const auto add_numbered = [&] {
    const int64_t number = YUtils::to_long(sql.substr(next, end_of_digits - next));
    // SQLite counts on from the highest number so far: in "?5, ?" the indexes are 4 and 5. The
    // bound leaves the counter room to be incremented.
    if (flags_ & SQLITE_PLACEHOLDERS) counter = std::max(counter, std::min<int64_t>(number, INT32_MAX));
    found.list.push_back({{}, number - 1, position, end_of_digits - position});
    return end_of_digits;
  };
  const auto add_named = [&] {
    const size_t end = end_of_run(sql, next, is_name_byte);
    // A sign with no name after it is passed and not recorded.
    if (end > next) add_name(sql.substr(position, end - position), position, found);
    return end;
  };
  switch (sign) {
    case '?':
      if (!(flags_ & POSITIONAL_PLACEHOLDERS)) break;
      // Both marks are passed together, so neither counts as a placeholder.
      if (next < sql.size() && sql[next] == '?') {
        if (flags_ & ESCAPED_QUESTION_MARKS && found.with_escapes)
          found.list.push_back({{}, kEscapedQuestionMark, position, 2});
        return next + 1;
      }
      if (flags_ & SQLITE_PLACEHOLDERS && end_of_digits > next) return add_numbered();
      found.list.push_back({{}, counter++, position, 1});
      break;
    case ':':
      if (!(flags_ & NAMED_PLACEHOLDERS)) break;
      // Passes the whole run of colons, or the cast in "a::int" would be read as a placeholder
      // named ":int".
      if (next < sql.size() && sql[next] == ':')
        return end_of_run(sql, next, [](char byte) { return byte == ':'; });
      return add_named();
    case '$':
      if (flags_ & DOLLAR_QUOTES && position > 0 && is_word_byte(sql[position - 1])) break;
      if (flags_ & NUMBERED_PLACEHOLDERS && end_of_digits > next) return add_numbered();
      if (flags_ & SQLITE_PLACEHOLDERS) return add_named();
      break;
    case '@':
      if (flags_ & SQLITE_PLACEHOLDERS) return add_named();
      break;
    default:
      break;
  }
  return next;
}

std::vector<Placeholder> Scanner::scan_params(std::string_view sql) const {
  return scan(sql, false);
}

std::vector<Placeholder> Scanner::scan(std::string_view sql, bool with_escapes) const {
  Found found;
  found.with_escapes = with_escapes;
  const bool by_bytes = charset_ == Charset::BYTES;
  for (size_t at = 0; at < sql.size();) {
    if (!is_special(sql[at])) {
      // Most of a text, passed as fast as the bytes can be read.
      if (!by_bytes) {
        // By whole characters, since a second byte may equal a special one: 0x5B would look like
        // an opening bracket.
        at = past_character(sql, at, false);
      } else {
        while (++at < sql.size() && !is_special(sql[at])) {
        }
      }
      continue;
    }
    // Quotes come before comments and placeholders, so that a "--" or "?" within a quote is passed
    // as part of it.
    size_t end = end_of_quote(sql, at);
    if (end == at) end = end_of_comment(sql, at);
    if (end == at) end = end_of_placeholder(sql, at, found);
    at = end;
  }
  // A member of a local is not moved by a plain return, so the move saves copying the list.
  return std::move(found.list);
}

std::string Scanner::substitute(std::string_view sql,
                                const std::function<bool(const Placeholder&, std::string&)>& append_value,
                                std::optional<size_t> count) const {
  std::vector<Placeholder> found = scan(sql, true);
  // The readings differ only where a backslash escapes in "...".
  if (count && flags_ & BACKSLASH_ESCAPES && !(flags_ & ANSI_QUOTES) &&
      sql.find('"') != std::string_view::npos) {
    // Escaped question marks take no value and must not count against `count`.
    const auto placeholders = [](const std::vector<Placeholder>& list) {
      return static_cast<size_t>(std::ranges::count_if(
          list, [](const Placeholder& placeholder) { return placeholder.index != kEscapedQuestionMark; }));
    };
    if (placeholders(found) != *count) {
      // In "a\"?" the question mark is inside the string if the backslash escapes, and a
      // placeholder if "a\" is a name. With a count of 1 the second reading is taken; if neither
      // reading fits, the first stays.
      std::vector<Placeholder> as_names = with(ANSI_QUOTES, true).scan(sql, true);
      if (placeholders(as_names) == *count) found = std::move(as_names);
    }
  }
  std::string text;
  text.reserve(sql.size());
  size_t copied = 0;
  for (const Placeholder& placeholder : found) {
    text += sql.substr(copied, placeholder.position - copied);
    const bool escape = placeholder.index == kEscapedQuestionMark;
    if (escape) text += '?';
    // When append_value returns false, nothing is skipped, and the placeholder is copied as
    // written with the text that follows. It must then have appended nothing.
    copied = placeholder.position + (escape || append_value(placeholder, text) ? placeholder.length : 0);
  }
  text += sql.substr(copied);
  return text;
}

// `position` is moved behind the piece returned, ready for the next call. An empty result means
// that no code is left.
std::string_view Scanner::get_next_statement(std::string_view sql, size_t& position) const {
  const bool by_bytes = charset_ == Charset::BYTES;
  while (position < sql.size()) {
    const size_t start = std::min(sql.find_first_not_of("; \t\n\v\f\r", position), sql.size());
    size_t end = start;
    bool code = false;
    while (end < sql.size() && sql[end] != ';') {
      if (!is_special(sql[end])) {
        code |= YUtils::kWhitespace.find(sql[end]) == std::string_view::npos;
        end = past_character(sql, end, by_bytes);
      } else if (const size_t comment = end_of_comment(sql, end); comment != end) {
        end = comment;
      } else {
        code = true;
        // At least one byte on, for a special byte that opens no quote. A semicolon inside a quote
        // is passed with it and parts nothing.
        end = std::max(end_of_quote(sql, end), end + 1);
      }
    }
    position = std::min(end + 1, sql.size());
    if (code) return sql.substr(start, end - start);
  }
  return {};
}

std::string Scanner::cut_texts(std::string_view sql, size_t limit, std::string_view mark) const {
  // The mark counts towards the limit: with a limit of 10 and a mark of 3 bytes, 7 bytes of the
  // value are kept. A mark longer than the limit leaves none.
  const size_t kept = limit - std::min(limit, mark.size());
  const bool by_bytes = charset_ == Charset::BYTES;
  std::string text;
  size_t copied = 0;
  for (size_t at = 0; at < sql.size();) {
    if (!is_special(sql[at])) {
      at = past_character(sql, at, by_bytes);
      continue;
    }
    size_t end = end_of_quote(sql, at);
    if (end == at) {
      at = std::max(end_of_comment(sql, at), at + 1);
      continue;
    }
    // Asked once at the first quote, because after a doubled quote the "E" of E'a''b' is no longer
    // just before it.
    const bool backslashes = escapes_in_quote(sql, at);
    // A doubled quote goes on with the same text.
    while (sql[at] == '\'' && end < sql.size() && sql[end] == '\'' && sql[end - 1] == '\'')
      end = end_of_quoted(sql, end, '\'', backslashes);
    // A value is no longer than the bytes between its quotes.
    if (sql[at] == '\'' && end - at > limit + 2) {
      // Where each character of the value starts, as far as the cut and one beyond it. A character is not
      // cut in two.
      size_t bytes = 0;
      size_t cut = at + 1;
      size_t next = at + 1;
      // Where the closing quote is, or the end of an unclosed text. The opening quote must not be
      // taken for it.
      const size_t closing = sql[end - 1] == '\'' && end - at > 1 ? end - 1 : end;
      while (next < closing && bytes <= limit) {
        if (bytes <= kept) cut = next;
        if (const size_t length = character_length(sql, next)) {
          next += length;
          bytes += length;
          continue;
        }
        // A doubled quote or a backslash pair is two bytes of SQL but one of the value, and is
        // never cut apart.
        next += (sql[next] == '\'' || (backslashes && sql[next] == '\\')) && next + 1 < closing ? 2 : 1;
        ++bytes;
      }
      // The value may fit after all once its escapes are counted as single bytes; then it stays as
      // it is.
      if (bytes > limit) {
        // With a limit of 10 and the mark "...", 'abcdefghijkl' becomes 'abcdefg...', with its
        // closing quote kept.
        text.append(sql.substr(copied, cut - copied)).append(mark).append(sql.substr(closing, end - closing));
        copied = end;
      }
    }
    at = end;
  }
  // A cut sets `copied` to the end of a quote, which is above 0, so 0 means that nothing was cut.
  if (copied == 0) return std::string(sql);
  return text.append(sql.substr(copied));
}

size_t Scanner::whole_characters(std::string_view text, size_t length) const {
  length = std::min(length, text.size());
  if (charset_ == Charset::BYTES) return length;
  size_t at = 0;
  // `at` follows the last character start within the length. For GBK 0xBF 0x5C, a length of 1
  // gives 0 and a length of 2 gives 2.
  for (size_t next = 0; next <= length; next += std::max<size_t>(character_length(text, next), 1)) {
    at = next;
    // Asking for the character at the very end would read past the text.
    if (next == text.size()) break;
  }
  return at;
}

void Scanner::append_text(std::string& text, std::string_view value) const {
  using namespace std::string_view_literals;
  if (flags_ & NUL_ENDS_TEXT) value = value.substr(0, value.find('\0'));
  if (flags_ & SQLITE_REALS && value.find('\0') != std::string_view::npos) {
    const Scanner plain(flags_ & ~SQLITE_REALS);
    text += '(';
    // Each NUL is written as char(0) between two literals: "a", NUL, "b" becomes ('a' || char(0)
    // || 'b'). A NUL at the end is followed by an empty literal.
    for (size_t start = 0;; text += " || char(0) || ") {
      const size_t stop = std::min(value.find('\0', start), value.size());
      plain.append_text(text, value.substr(start, stop - start));
      if (stop == value.size()) break;
      start = stop + 1;
    }
    text += ')';
    return;
  }
  text += '\'';
  if (!(flags_ & BACKSLASH_ESCAPES)) {
    // No byte after the first of a character is a quote, in any set.
    for (size_t start = 0; start < value.size();) {
      const size_t stop = std::min(value.find('\'', start), value.size());
      text += value.substr(start, stop - start);
      if (stop == value.size()) break;
      text += "''";
      start = stop + 1;
    }
  } else if (charset_ == Charset::BYTES) {
    for (size_t start = 0; start < value.size();) {
      const size_t stop = std::min(value.find_first_of(kEscapedBytes, start), value.size());
      text += value.substr(start, stop - start);
      if (stop == value.size()) break;
      append_escaped(text, value[stop]);
      start = stop + 1;
    }
  } else {
    for (size_t at = 0; at < value.size();) {
      if (const size_t length = character_length(value, at)) {
        // Copied whole, since a backslash put before a second byte of 0x5C would change the
        // character.
        text += value.substr(at, length);
        at += length;
      } else if (const char byte = value[at++];
                 starts_character(charset_, byte) || kEscapedBytes.find(byte) != std::string_view::npos) {
        // A first byte without its second is escaped too. Otherwise 0xBF before a quote would join
        // the backslash written for that quote into one GBK character, and the quote would close
        // the literal.
        append_escaped(text, byte);
      } else {
        text += byte;
      }
    }
  }
  text += '\'';
}

void Scanner::append_real(std::string& text, double value) const {
  if (std::isfinite(value)) {
    // `text` may already hold other SQL, so the check below must look only at the digits added
    // here.
    const size_t start = text.size();
    fmt::format_to(std::back_inserter(text), "{}", value);
    // 2.0 is formatted as "2", which SQLite would read as an integer, so it becomes "2.0". "1e+20"
    // has other bytes than digits and stays.
    if (flags_ & SQLITE_REALS && text.find_first_not_of("-0123456789", start) == std::string::npos)
      text += ".0";
  } else if (flags_ & SQLITE_REALS) {
    // SQLite has no word for infinity, but a literal too large for a double reads as one. It keeps
    // NaN as NULL.
    text += std::isnan(value) ? "NULL" : value < 0 ? "-9e999" : "9e999";
  } else {
    text += std::isnan(value) ? "'NaN'" : value < 0 ? "'-Infinity'" : "'Infinity'";
  }
}

void Scanner::append_truth(std::string& text, bool value) const {
  text += flags_ & BOOLEAN_WORDS ? (value ? "TRUE" : "FALSE") : (value ? "1" : "0");
}

}  // namespace Lumo::Sql
