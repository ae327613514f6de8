#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lumo/sql/lumo_sql_scanner.h"

namespace Lumo::Sql {
namespace {

using namespace std::string_view_literals;

constexpr unsigned kMarks = Scanner::POSITIONAL_PLACEHOLDERS;
constexpr unsigned kNames = Scanner::NAMED_PLACEHOLDERS;
constexpr unsigned kNumbers = Scanner::NUMBERED_PLACEHOLDERS;
constexpr unsigned kMysqli = Scanner::kMysql | kMarks;
constexpr unsigned kPgsql = Scanner::kPostgresql | kNumbers;
constexpr unsigned kSqlite = Scanner::kSqlite | kMarks | kNames | Scanner::SQLITE_PLACEHOLDERS;
constexpr unsigned kOci8 = Scanner::kOracle | kNames;
constexpr unsigned kSqlsrv = Scanner::kSqlServer | kMarks;

// Each placeholder as "<index name>", except one named ":skipped".
std::string marked(unsigned flags, std::string_view sql) {
  return Scanner(flags).substitute(sql, [](const Placeholder& placeholder, std::string& text) {
    if (placeholder.name == ":skipped") return false;
    text += '<' + std::to_string(placeholder.index) + std::string(placeholder.name) + '>';
    return true;
  });
}

TEST(Scanner, Classifies) {
  using enum StatementType;
  const std::pair<std::string_view, StatementType> cases[] = {
      {" \t\nselect 1", SELECT},
      {"select", SELECT},
      {"sel", OTHER},
      {"", OTHER},
      {"  ", OTHER},
      {"(SELECT 1)", OTHER},
      {"/**/ DROP", DROP},
      {"/* controller=post */ SELECT", SELECT},
      {"-- note\n\tBEGIN", BEGIN},
      {"# note\r\n-- \n/* a */ /* b */commit", COMMIT},
      {"/*!40101 SET x */", OTHER},
      {"/*!40000 ALTER TABLE t */", ALTER},
      {"/*M!100100 DROP */", DROP},
      {"/* never closed SELECT", OTHER},
      {"-- SELECT", OTHER},
      {"ROLLBACK TO x", OTHER},
      {"rollback work to savepoint x", OTHER},
      {"ROLLBACK /* a */ TRANSACTION\n-- b\nTO SAVEPOINT x", OTHER},
      {"ROLLBACK TO", OTHER},
      {"ROLLBACK TOMORROW", ROLLBACK},
      {"ROLLBACK WORK", ROLLBACK},
      {"ROLLBACKTO x", ROLLBACK},
      {"SAVEPOINT x", OTHER},
      {"RELEASE SAVEPOINT x", OTHER},
      {"start transaction", BEGIN},
      {"BEGIN WORK", BEGIN},
      {"CALLBACK", CALL},
      {"Replace x", REPLACE},
      {"alter", ALTER},
      {"grant", GRANT},
      {"rollback", ROLLBACK},
      {"drop", DROP},
      {"\xff\0select"sv, OTHER},
  };
  for (const auto& [sql, type] : cases) EXPECT_EQ(get_statement_type(sql), type) << sql;

  // Where comments nest, one inside another does not end it; elsewhere the first end does.
  EXPECT_EQ(Scanner(Scanner::kPostgresql).type_of("/* a /* b */ c */ COMMIT"), COMMIT);
  EXPECT_EQ(Scanner(Scanner::kSqlServer).type_of("/* a /* b */ c */ ROLLBACK /**/ TO x"), OTHER);
  EXPECT_EQ(Scanner(Scanner::kMysql).type_of("/* a /* b */ SELECT 1"), SELECT);
}

// A block's BEGIN and END, as T-SQL and PL/SQL write them, are no transaction's.
TEST(Scanner, ReadsTransactionWords) {
  using enum TransactionWord;
  const std::pair<std::string_view, TransactionWord> cases[] = {
      {"BEGIN", BEGINS},
      {"BEGIN; INSERT INTO t VALUES (1); END", BEGINS},
      {" /* x */ begin work", BEGINS},
      {"BEGIN TRAN t1", BEGINS},
      {"BEGIN DISTRIBUTED TRANSACTION", BEGINS},
      {"BEGIN IMMEDIATE", BEGINS},
      {"BEGIN ISOLATION LEVEL SERIALIZABLE", BEGINS},
      {"START TRANSACTION READ ONLY", BEGINS},
      {"XA START 'x'", BEGINS},
      {"BEGIN TRY", NONE},
      {"BEGIN INSERT INTO t VALUES (1)", NONE},
      {"BEGINNING", NONE},
      {"START SLAVE", NONE},
      {"COMMIT AND CHAIN", CHAINS},
      {"rollback work and /* the next */ chain", CHAINS},
      {"ABORT TRANSACTION AND CHAIN", CHAINS},
      {"COMMIT AND NO CHAIN", ENDS},
      {"COMMIT WORK AND NO CHAIN NO RELEASE", ENDS},
      {"ROLLBACK WORK", ENDS},
      {"ROLLBACK TO SAVEPOINT a", NONE},
      {"rollback transaction to a", NONE},
      {"ABORT", ENDS},
      {"XA COMMIT 'x'", ENDS},
      {"XA ROLLBACK 'x'", ENDS},
      {"XA END 'x'", NONE},
      {"END", END},
      {"END TRANSACTION", END},
      {"END; SELECT 1", END},
      {"END TRY", NONE},
      {"END AND CHAIN", END_CHAINS},
      {"end work and chain", END_CHAINS},
      {"END AND NO CHAIN", END},
      {"END AND", NONE},
      {"SELECT 1", NONE},
  };
  for (const auto& [sql, word] : cases) EXPECT_EQ(get_transaction_word(sql), word) << sql;
  EXPECT_EQ(Scanner(kPgsql).transaction_word_of("/* /* */ */ END"), END);
}

TEST(Scanner, FindsPlaceholders) {
  const struct {
    unsigned flags;
    std::string_view sql;
    std::string_view expected;
  } cases[] = {
      {kMarks, "? :a $1 ?", "<0> :a $1 <1>"},
      {kNames, "? :a_1 $1 :2", "? <0:a_1> $1 <1:2>"},
      {kNumbers, "? :a $12,$1 $0 $x $", "? :a <11>,<0> <-1> $x $"},
      {kNumbers, "$4294967297 $99999999999999999999", "<4294967296> <9223372036854775806>"},
      {kMarks | kNames, ":a ? :skipped ?", "<0:a> <1> :skipped <3>"},
      {kMarks, R"('?' "'?" ?? ??? ?)", R"('?' "'?" ?? ??<0> <1>)"},
      // What ends a placeholder is read as itself.
      {kMarks, "?'?' ?", "<0>'?' <1>"},
      {kNames, "x::int := :a:b::c :", "x::int := <0:a><1:b>::c :"},
      {kMarks, "?\0?"sv, "<0>\0<1>"sv},

      {kMysqli, R"(SELECT 'O\'Brien', ?, ?)", R"(SELECT 'O\'Brien', <0>, <1>)"},
      {kMysqli, R"("a\"?" '\\' ? `?``?` ?)", R"("a\"?" '\\' <0> `?``?` <1>)"},
      {kMysqli, "? -- ?\n? #?\n? /* ? */ ?", "<0> -- ?\n<1> #?\n<2> /* ? */ <3>"},
      {kMysqli, "--?\t-- ?\n1 --\t?\n?--", "--<0>\t-- ?\n1 --\t?\n<1>--"},
      {kMysqli, "/*! ? */ /*M!100100 ? */ /*+ ? */ ?", "/*! <0> */ /*M!100100 <1> */ /*+ ? */ <2>"},
      {kMysqli, "? 'open \\' ?", "<0> 'open \\' ?"},
      {kMysqli, "? /* open ?", "<0> /* open ?"},

      {kPgsql, R"(SELECT 'a\', $1, "$1")", R"(SELECT 'a\', <0>, "$1")"},
      {kPgsql, R"(E'\'$1', e'\\', ne'\' $2)", R"(E'\'$1', e'\\', ne'\' <1>)"},
      {kPgsql, "$$ $1 $$, $tag$ $1 $$ $1 $tag$, $2", "$$ $1 $$, $tag$ $1 $$ $1 $tag$, <1>"},
      {kPgsql, "a$1 $1 $ $x $1$ $_1$", "a$1 <0> $ $x <0>$ $_1$"},
      {kPgsql, "/* $1 /* $1 */ $1 */ $1 -- $1", "/* $1 /* $1 */ $1 */ <0> -- $1"},
      {kPgsql, "$1::int, x::int", "<0>::int, x::int"},
      {kPgsql, "$1 $a$ $1", "<0> $a$ $1"},
      {Scanner::kPostgresql | kMarks | kNames, ":a::int, :b, ?? ?, $$?$$",
       "<0:a>::int, <1:b>, ?? <2>, $$?$$"},

      {kSqlite, R"('\' ? [?] `?` "?" -- ?)", R"('\' <0> [?] `?` "?" -- ?)"},
      {kSqlite, "?2, ?1, ?, :a, @b, $c, :a, ?, #?", "<1>, <0>, <2>, <3:a>, <4@b>, <5$c>, <3:a>, <6>, #<7>"},
      {kSqlite, "?99999999999 ?", "<99999999998> <2147483647>"},
      {kSqlite, "? /* ? */ ? /* ?", "<0> /* ? */ <1> /* ?"},
      {kSqlite, ":b, :a, ?, :b, $a, :a", "<0:b>, <1:a>, <2>, <0:b>, <3$a>, <1:a>"},
      // Only where the driver sends one question mark for two.
      {kMarks | Scanner::ESCAPED_QUESTION_MARKS, R"(?? '??' ??? ?)", R"(? '??' ?<0> <1>)"},

      {kOci8, "'it''s :a' :a \"x:b\" -- :c\n/* :d */ :e", "'it''s :a' <0:a> \"x:b\" -- :c\n/* :d */ <1:e>"},
      {kOci8, R"('a\' :a)", R"('a\' <0:a>)"},

      {kSqlsrv, "[a?]]?] ? /* /* ? */ ? */ ? '[' ?", "[a?]]?] <0> /* /* ? */ ? */ <1> '[' <2>"},
      {kSqlsrv, "?[?", "<0>[?"},
  };
  for (const auto& [flags, sql, expected] : cases) EXPECT_EQ(marked(flags, sql), expected) << sql;
}

TEST(Scanner, Splits) {
  const struct {
    unsigned flags;
    std::string_view sql;
    std::vector<std::string_view> expected;
  } cases[] = {
      {kPgsql, "BEGIN; SELECT 1 ;; SELECT 'a;b'", {"BEGIN", "SELECT 1 ", "SELECT 'a;b'"}},
      {kPgsql, R"(a\;b ";"; c 'd; e)", {"a\\", R"(b ";")", "c 'd; e"}},
      {kPgsql, "SELECT $$;$$; SELECT /* ; */ 2; -- the end;", {"SELECT $$;$$", "SELECT /* ; */ 2"}},
      {kPgsql, "SELECT E'\\';'; SELECT 1 -- ;\n + 1", {"SELECT E'\\';'", "SELECT 1 -- ;\n + 1"}},
      {kPgsql, "-- only\n; /* only */ ;\n", {}},
      {kPgsql, "a;\n", {"a"}},
      {kPgsql, " ; ", {}},
      {kMysqli,
       "SELECT 'a\\';'; SELECT `;`; # ;\nSELECT 1",
       {"SELECT 'a\\';'", "SELECT `;`", "# ;\nSELECT 1"}},
      {kMysqli, "/*! SELECT 1 */; /* ; */", {"/*! SELECT 1 */"}},
  };
  for (const auto& [flags, sql, expected] : cases) {
    std::vector<std::string_view> pieces;
    size_t position = 0;
    for (std::string_view piece; !(piece = Scanner(flags).get_next_statement(sql, position)).empty();) {
      pieces.push_back(piece);
    }
    EXPECT_EQ(pieces, expected) << sql;
    EXPECT_EQ(position, sql.size());
  }
}

TEST(Scanner, WritesLiterals) {
  const std::string_view attack = "x'); DROP TABLE t; --";
  const struct {
    unsigned flags;
    std::string_view value;
    std::string_view expected;
  } cases[] = {
      {kMysqli, "it's", R"('it\'s')"},
      {kMysqli, attack, R"('x\'); DROP TABLE t; --')"},
      {kMysqli, "a\\b\0c\"\n\r\032"sv, R"('a\\b\0c\"\n\r\Z')"},
      {kPgsql, "it's", "'it''s'"},
      {kPgsql, "a\\b\0c"sv, "'a\\b'"},
      {kSqlite, "\xff'\\"sv, "'\xff''\\'"sv},
      {kSqlite, "\0a'\0\0"sv, "('' || char(0) || 'a''' || char(0) || '' || char(0) || '')"},
      {kOci8, "''", "''''''"},
      {kSqlsrv, "", "''"},
  };
  for (const auto& [flags, value, expected] : cases) {
    std::string text = "SELECT ";
    Scanner(flags).append_text(text, value);
    EXPECT_EQ(text.substr(7), expected) << value;
    // Nothing of it reads as SQL: what follows is read as if it stood alone.
    const std::string_view after = " ?, :a, $1 -- ?";
    const auto found = Scanner(flags).scan_params(text + std::string(after));
    const auto alone = Scanner(flags).scan_params(after);
    ASSERT_EQ(found.size(), alone.size()) << value;
    EXPECT_EQ(found.at(0).position, text.size() + alone.at(0).position) << value;
  }

  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const struct {
    unsigned flags;
    double value;
    std::string_view expected;
  } reals[] = {
      {kMysqli, 123456789.5, "123456789.5"},
      {kMysqli, 0.1, "0.1"},
      {kMysqli, 1e20, "1e+20"},
      {kMysqli, -0.0, "-0"},
      {kMysqli, kInfinity, "'Infinity'"},
      {kPgsql, -kInfinity, "'-Infinity'"},
      {kPgsql, std::nan(""), "'NaN'"},
      {kSqlite, 2.0, "2.0"},
      {kSqlite, -3e15, "-3000000000000000.0"},
      {kSqlite, 0.5, "0.5"},
      {kSqlite, 1e20, "1e+20"},
      {kMysqli, 2.0, "2"},
      {kSqlite, kInfinity, "9e999"},
      {kSqlite, -kInfinity, "-9e999"},
      {kSqlite, std::nan(""), "NULL"},
  };
  for (const auto& [flags, value, expected] : reals) {
    std::string text;
    Scanner(flags).append_real(text, value);
    EXPECT_EQ(text, expected);
  }

  std::string truths;
  for (const unsigned flags : {kMysqli, kPgsql, kSqlite, kOci8}) {
    for (const bool truth : {true, false}) Scanner(flags).append_truth(truths += ' ', truth);
  }
  EXPECT_EQ(truths, " 1 0 TRUE FALSE 1 0 TRUE FALSE");
}

// In a set where the second byte of a character may be a backslash, a character is written whole, and the
// first byte of one that is not whole gets its backslash too, or else it would join the backslash after it. A
// text written so reads back as one value, with what follows it outside.
TEST(Scanner, WritesAndReadsByCharacters) {
  const std::string_view attack = "\xbf'), 1+1 AS injected -- ";
  const struct {
    Charset charset;
    std::string_view value;
    std::string_view expected;
  } cases[] = {
      {Charset::GBK, attack, "'\\\xbf\\'), 1+1 AS injected -- '"},
      {Charset::GBK, "\xbf\\", "'\xbf\\'"},
      {Charset::GBK, "\xbf\\'", "'\xbf\\\\''"},
      {Charset::GBK, "\xfe", "'\\\xfe'"},
      {Charset::BIG5, "\xa4\\'\xa4'", "'\xa4\\\\'\\\xa4\\''"},
      {Charset::BIG5, "\xfa\\", "'\xfa\\\\'"},
      {Charset::SJIS, "\x95\\'\x95'", "'\x95\\\\'\\\x95\\''"},
      {Charset::SJIS, "\xbf'", "'\xbf\\''"},
      {Charset::CP932, "\xe0\\\xe0'", "'\xe0\\\\\xe0\\''"},
      {Charset::GB18030, "\x81\x30\x81\x30'\x81\\'\x81'", "'\x81\x30\x81\x30\\'\x81\\\\'\\\x81\\''"},
      {Charset::BYTES, attack, "'\xbf\\'), 1+1 AS injected -- '"},
  };
  for (const auto& [charset, value, expected] : cases) {
    const Scanner dialect(kMysqli, charset);
    std::string text = "SELECT ";
    dialect.append_text(text, value);
    EXPECT_EQ(text.substr(7), expected) << value;
    const auto found = dialect.scan_params(text + ", ?");
    ASSERT_EQ(found.size(), 1U) << value;
    EXPECT_EQ(found[0].position, text.size() + 2) << value;
    EXPECT_EQ(dialect.cut_texts(text, 100, "~"), text) << value;
  }
  EXPECT_EQ(charset_named("GBK"), Charset::GBK);
  EXPECT_EQ(charset_named("gb18030"), Charset::GB18030);
  EXPECT_EQ(charset_named("utf8mb4"), Charset::BYTES);

  // The second byte of a character may read as a backtick or a backslash.
  const Scanner sjis(kMysqli, Charset::SJIS);
  EXPECT_EQ(sjis.scan_params("SELECT `\x95`` FROM t WHERE a = ? AND b = '\x95\\' AND c = ?").size(), 2U);
  size_t position = 0;
  EXPECT_EQ(sjis.get_next_statement("SELECT '\x95\\'; SELECT 2", position), "SELECT '\x95\\'");
  // A character is not cut in two: of the 9 bytes that are kept, the last would be half of one.
  EXPECT_EQ(Scanner(kMysqli, Charset::GBK).cut_texts("SELECT 'ab" + std::string(12, '\xb1') + "'", 12, "~~~"),
            "SELECT 'ab" + std::string(6, '\xb1') + "~~~'");
}

// Whether "..." names something is a mode that the server does not report; the number of placeholders that
// it found tells.
TEST(Scanner, ReadsDoubleQuotesAsTheServerCounted) {
  const auto substituted = [](unsigned flags, std::string_view sql, std::optional<size_t> count) {
    return Scanner(flags).substitute(
        sql, [](const Placeholder&, std::string& text) { return text += "'v'", true; }, count);
  };
  const std::string_view name = R"(SELECT 1 AS "a\", ?)";
  EXPECT_EQ(substituted(kMysqli, name, std::nullopt), name);
  EXPECT_EQ(substituted(kMysqli, name, 0), name);
  EXPECT_EQ(substituted(kMysqli, name, 1), R"(SELECT 1 AS "a\", 'v')");
  const std::string_view text = R"(SELECT "it\"s", ?)";
  EXPECT_EQ(substituted(kMysqli, text, 1), R"(SELECT "it\"s", 'v')");
  EXPECT_EQ(substituted(kMysqli, text, 0), text);
  // Neither reading gives 2: the text is read as the dialect reads it.
  EXPECT_EQ(substituted(kMysqli, text, 2), R"(SELECT "it\"s", 'v')");
  // Without backslash escapes both readings are one.
  EXPECT_EQ(substituted(kMysqli & ~Scanner::BACKSLASH_ESCAPES, R"(SELECT "a\", ?)", 1),
            R"(SELECT "a\", 'v')");
  EXPECT_EQ(substituted(kMysqli | Scanner::ANSI_QUOTES, R"(SELECT "a\", ?, "b""c")", std::nullopt),
            R"(SELECT "a\", 'v', "b""c")");
}

// A limit of 12 with a mark of 3 bytes keeps 9 bytes of a value; each escape is one byte of it.
TEST(Scanner, CutsLongTexts) {
  const struct {
    unsigned flags;
    std::string_view sql;
    std::string_view expected;
  } cases[] = {
      {kSqlite, "SELECT 'abcdefghijkl', 'abcdefghijklm', 1.5", "SELECT 'abcdefghijkl', 'abcdefghi~~~', 1.5"},
      {kSqlite, "SELECT 'it''s a long text'", "SELECT 'it''s a lo~~~'"},
      {kSqlite, "SELECT x'00112233445566', \"abcdefghijklmnop\"",
       "SELECT x'001122334~~~', \"abcdefghijklmnop\""},
      {kSqlite, "SELECT 1 -- 'abcdefghijklmnop'\n, [a'bcdefghijklmnop']", ""},
      {kMysqli, R"(SELECT 'a\'b\\c\0defghijklmnop')", R"(SELECT 'a\'b\\c\0def~~~')"},
      {kMysqli, R"(SELECT "a\"bcdefghijklmnop")", ""},
      {kMysqli, R"(SELECT 'ab\cdefghijklm')", R"(SELECT 'ab\cdefghi~~~')"},
      {kMysqli & ~Scanner::BACKSLASH_ESCAPES, R"(SELECT 'ab\cdefghijklm')", R"(SELECT 'ab\cdefgh~~~')"},
      {kPgsql, R"(SELECT E'a\'bcdefghijklm', 'a\'b')", R"(SELECT E'a\'bcdefgh~~~', 'a\'b')"},
      {kPgsql, "SELECT 'abcdefghijklmnop", "SELECT 'abcdefghi~~~"},
  };
  for (const auto& [flags, sql, expected] : cases) {
    EXPECT_EQ(Scanner(flags).cut_texts(sql, 12, "~~~"), expected.empty() ? sql : expected) << sql;
  }
}

}  // namespace
}  // namespace Lumo::Sql
