#include <gmock/gmock.h>

#include <random>

#include "lumo/sql/lumo_sql_dsn.h"

namespace Lumo::Sql {
namespace {

struct Case {
  std::string_view given;
  std::string_view clean;
  // As the driver reads it; empty when there is none.
  std::string secret;
};

void check(CleanDsn (*clean)(std::string_view), std::initializer_list<Case> cases) {
  for (const auto& [given, text, secret] : cases) {
    const CleanDsn dsn = clean(given);
    EXPECT_EQ(dsn.text, text) << given;
    if (secret.empty()) {
      EXPECT_THAT(dsn.secrets, testing::IsEmpty()) << given;
    } else {
      EXPECT_THAT(dsn.secrets, testing::Contains(secret)) << given;
    }
  }
}

TEST(Dsn, Pdo) {
  check(clean_pdo_dsn,
        {
            {"sqlite:/tmp/a;b.db;", "sqlite:/tmp/a;b.db;", ""},
            {"alias", "alias", ""},
            {"mysql:PassWord=s;host=h", "mysql:host=h", "s"},
            {"mysql:host=h; password = s;dbname=d", "mysql:host=h;dbname=d", "s"},
            {"mysql:host=h;password=s;;t", "mysql:host=h", "s;t"},
            {"mysql:password=s;pwd=t", "mysql:", "t"},
            {"host=h;password=s:t", "host=h", "s:t"},
            {"mysql://u:s@h/d", "mysql://u@h/d", "s"},
            {"odbc:UID=u;PWD={s;}}t};DSN=d", "odbc:UID=u;DSN=d", "s;}t"},
            {"odbc:UID=u;PWD={s;t", "odbc:UID=u", "s;t"},
            {"sqlsrv:Server=h;AccessToken=s;KeyStoreSecret=t", "sqlsrv:Server=h", "s"},
            {"pgsql:host=h;password=s;dbname=d", "pgsql:host=h;dbname=d", "s"},
            {"pgsql:password=s;host=h;", "pgsql:host=h;", "s"},
            {"pgsql:host=h password='s;t u' sslpassword=v port=1", "pgsql:host=h port=1", "s;t u"},
            {"pgsql:host=;password=s t;dbname=d", "pgsql:host=;dbname=d", "s"},
            {"pgsql:postgres://u:s@h/d", "pgsql:postgres://u@h/d", "s"},
        });
}

TEST(Dsn, PgsqlSettings) {
  check(clean_pgsql_dsn, {
                             {" host = h  options='password=x' ", " host = h  options='password=x' ", ""},
                             {"host=h  password = s\tdbname=d", "host=h\tdbname=d", "s"},
                             {"password=s sslpassword=t host=h", "host=h", "t"},
                             {R"(password='s\' t'host=h)", "host=h", "s' t"},
                             {R"(user=u password=s\ host=h)", "user=u", "s host=h"},
                             {"user=u password='s host=h", "user=u", "s host=h"},
                             {"user='u password=s", "user='u", "s"},
                             {"user= password=s", "user=", "s"},
                         });
}

TEST(Dsn, PgsqlUri) {
  check(clean_pgsql_dsn, {
                             {"postgres://u@h:5432/d?user=a@b", "postgres://u@h:5432/d?user=a@b", ""},
                             {"postgres://h:5432/d?user=a@b", "postgres://h:5432/d?user=a@b", ""},
                             {"postgresql://u:s%2Ft@h:1/d", "postgresql://u@h:1/d", "s/t"},
                             {"postgres://u:s@t@h/d", "postgres://u@h/d", "s@t"},
                             {"postgres://u:s/t@h", "postgres://u@h", "s/t"},
                             {"postgres://u:s/t?v@h/d", "postgres://u@h/d", "s/t?v"},
                             {"postgres://u:s?t@h/d?password=v", "postgres://u@h/d", "s?t"},
                             {"postgres:///d?password=s&a=b", "postgres:///d?a=b", "s"},
                             {"postgres:///d?a=b&pass%77ord=s?t&c=d", "postgres:///d?a=b&c=d", "s?t"},
                             {"postgres://h?password=s&sslpassword=t", "postgres://h", "t"},
                         });
}

TEST(Dsn, AnyBytesOnlyEverLoseSome) {
  constexpr std::string_view kPieces[] = {"password", "pwd", "=", ";", " ", "'", "\\", "{",       "}",
                                          ":",        "@",   "/", "?", "&", "%", "a",  {"\0", 1}, "\xff"};
  constexpr std::string_view kStarts[] = {"", "pgsql:", "odbc:", "postgres://", "pgsql:postgres://", "x://"};
  std::mt19937 random(1);
  for (int i = 0; i < 50'000; ++i) {
    std::string given(kStarts[random() % std::size(kStarts)]);
    for (auto count = random() % 10; count > 0; --count) given += kPieces[random() % std::size(kPieces)];
    for (const auto clean : {clean_pdo_dsn, clean_pgsql_dsn})
      ASSERT_LE(clean(given).text.size(), given.size());
  }
}

}  // namespace
}  // namespace Lumo::Sql
