#include <gmock/gmock.h>

#include "lumo/sql/lumo_sql_mysql_text.h"

namespace Lumo::Sql {
namespace {

TEST(MysqlText, ImplicitCommits) {
  const std::pair<std::string_view, bool> cases[] = {
      {"CREATE TABLE t (a INT)", true},
      {" create temporary table t (a int)", false},
      {"CREATE OR REPLACE TEMPORARY TABLE t (a INT)", false},
      {"CREATE OR REPLACE VIEW v AS SELECT 1", true},
      {"DROP TEMPORARY TABLE IF EXISTS t", false},
      {"/* note */ ALTER TABLE t ADD b INT", true},
      {"-- note\nTRUNCATE t", true},
      {"#note\nRENAME TABLE a TO b", true},
      {"/*!40101 LOCK TABLES t WRITE */", true},
      {"--x\nCREATE TABLE t (a INT)", false},
      {"ALTER DATABASE d CHARACTER SET utf8mb4", true},
      {"SET PASSWORD = 'x'", true},
      {"SET autocommit = 1", false},
      {"CHECK TABLE t", true},
      {"CHECKSUM TABLE t", false},
      {"LOAD INDEX INTO CACHE t", true},
      {"LOAD DATA INFILE 'x' INTO TABLE t", false},
      {"CREATED", false},
      {"INSERT INTO create_log VALUES (1)", false},
      {"", false},
      {"/* never closed", false},
  };
  for (const auto& [sql, commits] : cases) EXPECT_EQ(causes_implicit_commit(sql), commits) << sql;
}

TEST(MysqlText, ImplicitCommitsOfSeveralStatements) {
  const Scanner dialect(Scanner::kMysql);
  const std::pair<std::string_view, bool> cases[] = {
      {"INSERT INTO p VALUES (4); CREATE TABLE IF NOT EXISTS q (a INT)", true},
      {"DROP TABLE q; SELECT 1", true},
      {"SELECT '; DROP TABLE q'; SELECT 2", false},
      {"SELECT 1 -- ; DROP TABLE q", false},
      {"DO 1; CREATE TEMPORARY TABLE t (a INT)", false},
  };
  for (const auto& [sql, commits] : cases)
    EXPECT_EQ(any_causes_implicit_commit(sql, dialect), commits) << sql;
}

TEST(MysqlText, AutocommitSettings) {
  const std::pair<std::string_view, std::optional<bool>> cases[] = {
      {"SET autocommit = 0", false},
      {"set AUTOCOMMIT=1", true},
      {"SET SESSION autocommit = OFF", false},
      {"SET @@autocommit := ON", true},
      {"SET @@session.autocommit = 0", false},
      {"SET LOCAL autocommit=TRUE", true},
      {"/* x */ SET autocommit = DEFAULT", true},
      {"SET GLOBAL autocommit = 0", std::nullopt},
      {"SET SESSION @@autocommit = 0", std::nullopt},
      {"SET autocommit_x = 0", std::nullopt},
      {"SET autocommit = 2", std::nullopt},
      {"SET autocommit", std::nullopt},
      {"SET NAMES utf8mb4", std::nullopt},
      {"SELECT @@autocommit = 0", std::nullopt},
  };
  for (const auto& [sql, mode] : cases) EXPECT_EQ(autocommit_set_by(sql), mode) << sql;
}

}  // namespace
}  // namespace Lumo::Sql
