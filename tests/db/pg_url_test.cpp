#include "platform/db/db_error.h"
#include "platform/db/pg_url.h"

#include <gtest/gtest.h>

namespace ct::db {
namespace {

TEST(PostgresUrl, PartsBecomeKeywords) {
    EXPECT_EQ(postgresKeywords("postgresql://ana@db.local:5433/contratante"),
              "host='db.local' port='5433' dbname='contratante' user='ana'");
    EXPECT_EQ(postgresKeywords("postgres://ana:s3cr%40t@127.0.0.1/base"),
              "host='127.0.0.1' dbname='base' user='ana' password='s3cr@t'");
    EXPECT_EQ(postgresKeywords("postgresql://[::1]:5432/x?sslmode=disable&connect_timeout=5"),
              "host='::1' port='5432' dbname='x' sslmode='disable' connect_timeout='5'");
    EXPECT_EQ(postgresKeywords("postgresql:///only_db"), "dbname='only_db'");
    EXPECT_EQ(postgresKeywords("postgresql://"), "");
}

TEST(PostgresUrl, QuotesAreEscaped) {
    EXPECT_EQ(postgresKeywords("postgresql://o%27brien@h/d%20b"),
              "host='h' dbname='d b' user='o\\'brien'");
}

TEST(PostgresUrl, MalformedUrlsAreRefused) {
    EXPECT_THROW(postgresKeywords("mysql://h/d"), DbError);
    EXPECT_THROW(postgresKeywords("host=h dbname=d"), DbError);
    EXPECT_THROW(postgresKeywords("postgresql://h:54x2/d"), DbError);
    EXPECT_THROW(postgresKeywords("postgresql://h/d%2"), DbError);
    EXPECT_THROW(postgresKeywords("postgresql://h/d%zz"), DbError);
    EXPECT_THROW(postgresKeywords("postgresql://[::1/d"), DbError);
    EXPECT_THROW(postgresKeywords("postgresql://h/d?=x"), DbError);
    EXPECT_THROW(postgresKeywords("postgresql://h/d?novalue"), DbError);
}

} // namespace
} // namespace ct::db
