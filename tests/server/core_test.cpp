// Pure helpers of the server: URLs, scripts, dates, money, text, packed rows, the answer cache.
#include "server/core/money.h"
#include "server/core/text.h"
#include "server/db/database_error.h"
#include "server/db/database_url.h"
#include "server/db/sql_script.h"
#include "server/packet/field.h"
#include "server/packet/packed_row.h"
#include "server/packet/packet_text.h"
#include "server/rpc/answer_cache.h"

#include <gtest/gtest.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <stdexcept>

namespace ct::server {
namespace {

TEST(DatabaseUrlTest, SqliteUrlsNameAFile) {
    const auto url = DatabaseUrl::parse("sqlite:/tmp/a b.db");
    EXPECT_EQ(url.engine, Engine::sqlite);
    EXPECT_EQ(url.path, "/tmp/a b.db");
    EXPECT_EQ(url.connect_string, "db=\"/tmp/a b.db\"");
    EXPECT_EQ(DatabaseUrl::parse("sqlite://rel/demo.db").path, "rel/demo.db");
    EXPECT_THROW(DatabaseUrl::parse("sqlite:"), std::invalid_argument);
    EXPECT_THROW(DatabaseUrl::parse("mysql://x"), std::invalid_argument);
    EXPECT_THROW(DatabaseUrl::parse("demo.db"), std::invalid_argument);
}

TEST(DatabaseUrlTest, PostgresqlUrlsBecomeKeywordStrings) {
    const auto url =
        DatabaseUrl::parse("postgresql://ana:s%40nha%27@db.local:5433/eventos?sslmode=disable");
    EXPECT_EQ(url.engine, Engine::postgresql);
    EXPECT_EQ(url.connect_string, "host='db.local' port='5433' user='ana' password='s@nha\\'' "
                                  "dbname='eventos' sslmode='disable'");
    // The password never reaches the logs.
    EXPECT_EQ(url.display.find("s@nha"), std::string::npos);
    EXPECT_EQ(DatabaseUrl::parse("postgres://u@h/d").connect_string,
              "host='h' user='u' dbname='d'");
    EXPECT_EQ(DatabaseUrl::parse("postgresql://u@h:1/d?options=-csearch_path%3Dx").connect_string,
              "host='h' port='1' user='u' dbname='d' options='-csearch_path=x'");
    EXPECT_THROW(DatabaseUrl::parse("postgresql://h:port/d"), std::invalid_argument);
    EXPECT_THROW(DatabaseUrl::parse("postgresql://h/d?bad key=1"), std::invalid_argument);
    EXPECT_THROW(DatabaseUrl::parse("postgresql://h/d%zz"), std::invalid_argument);
}

TEST(SqlScriptTest, SplitsOnSemicolonsOutsideQuotesAndComments) {
    const auto parts = split_sql_script("-- heading; not a statement\n"
                                        "CREATE TABLE A (X INT);\n"
                                        "INSERT INTO A VALUES ('a;b', 'it''s; fine'); -- note;\n"
                                        "  \n;\n"
                                        "SELECT 1");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], "CREATE TABLE A (X INT)");
    EXPECT_EQ(parts[1], "INSERT INTO A VALUES ('a;b', 'it''s; fine')");
    EXPECT_EQ(parts[2], "SELECT 1");
}

TEST(DateTest, OnlyRealCalendarDatesAreAccepted) {
    EXPECT_EQ(normalize_datetime("2027-01-15"), "2027-01-15T00:00:00");
    EXPECT_EQ(normalize_datetime("2027-01-15T10:30"), "2027-01-15T10:30:00");
    EXPECT_EQ(normalize_datetime("2027-01-15 10:30:05.250"), "2027-01-15T10:30:05");
    EXPECT_EQ(normalize_datetime("2024-02-29T00:00:00Z"), "2024-02-29T00:00:00");
    EXPECT_EQ(normalize_datetime("2000-02-29"), "2000-02-29T00:00:00");
    EXPECT_EQ(normalize_datetime("0007-03-09T01:02:03"), "0007-03-09T01:02:03");
    EXPECT_EQ(normalize_datetime("9999-12-31 23:59:59"), "9999-12-31T23:59:59");
    for (const char* bad :
         {"", "2027-1-15", "2027-02-29", "1900-02-29", "2027-04-31", "2027-00-10", "2027-13-01",
          "2027-01-15T24:00", "2027-01-15T10:60", "2027-01-15T10:30:61", "2027-01-15X10:30",
          "2027-01-15T10:30:00+03", "15/01/2027", "0000-01-01", "2027-01-15T10:30:00."}) {
        EXPECT_EQ(normalize_datetime(bad), "") << bad;
    }
}

TEST(MoneyTest, RoundsHalfAwayFromZeroToTheCent) {
    EXPECT_DOUBLE_EQ(round2(1.005), 1.01);
    EXPECT_DOUBLE_EQ(round2(-1.005), -1.01);
    EXPECT_DOUBLE_EQ(round2(2.675), 2.68);
    EXPECT_DOUBLE_EQ(round2(0.125), 0.13);
    EXPECT_DOUBLE_EQ(round2(1333.334), 1333.33);
    EXPECT_DOUBLE_EQ(round2(0.1 + 0.2), 0.3);
    EXPECT_TRUE(same_money(3000.004, 2999.996));
    EXPECT_FALSE(same_money(3000.00, 3000.01));
    EXPECT_EQ(cents(-12.345), -1235);
}

// Two rows' values told alike or apart by their bytes exactly when the cells compare so (a whole
// number and the same number with a fraction are alike), every kind read back as it went in.
TEST(PackedRowTest, ValuesCompareByTheirBytesAsTheCellsDo) {
    const Cell cells[] = {Cell(),
                          Cell::of_bool(true),
                          Cell::of_bool(false),
                          Cell::of_integer(2),
                          Cell::of_integer(300),
                          Cell::of_integer(-5'000'000'000LL),
                          Cell::of_real(2.0),
                          Cell::of_real(-0.0),
                          Cell::of_integer(0),
                          Cell::of_real(0.1),
                          Cell::of_text(""),
                          Cell::of_text("Ana"),
                          Cell::of_text("Ana "),
                          Cell::of_other()};
    auto row_of = [](const Cell& a) {
        PackedRow::Builder builder;
        builder.add(Cell::of_text("chave")); // values at an offset past the first
        builder.add(a);
        return builder.take();
    };
    for (const Cell& a : cells) {
        const PackedRow x = row_of(a);
        ASSERT_EQ(x[1].kind(), a.kind());
        EXPECT_TRUE(x[1] == a);
        for (const Cell& b : cells) {
            const PackedRow y = row_of(b);
            EXPECT_EQ(PackedRow::same_at(x, y, 1), a == b)
                << static_cast<int>(a.kind()) << " " << static_cast<int>(b.kind()) << " "
                << a.number() << " " << b.number() << " " << a.text() << "|" << b.text();
        }
    }
}

// A byte of each kind at every place of a text of 24, across the edges of the words the checks
// and the packet writer look at eight bytes at a time.
TEST(TextTest, ControlCharactersAndWrittenStringsAtEveryPlace) {
    const struct {
        std::string bytes;
        bool control;
    } pieces[] = {{"\x01", true}, {"\x1F", true},      {"\x7F", true},     {"\xC2\x85", true},
                  {"\t", false},  {"\n", false},       {"\"", false},      {"\\", false},
                  {"/", false},   {"\xC3\xA9", false}, {"\xC2\xA0", false}};
    const WrittenFields fields(FieldList{str("T", 100)});
    for (const auto& piece : pieces) {
        for (std::size_t at = 0; at <= 24; ++at) {
            const std::string text = std::string(at, 'a') + piece.bytes + std::string(24 - at, 'a');
            SCOPED_TRACE(testing::Message()
                         << "piece " << static_cast<int>(piece.bytes[0] & 0xFF) << " at " << at);
            EXPECT_EQ(has_control_characters(text), piece.control);
            WrittenRows rows(fields, {"T"});
            rows.add({SqlValue(text)});
            std::string written;
            write_json(written, rows.take());
            EXPECT_EQ(nlohmann::json::parse(written)["rows"][0][0], text) << written;
        }
    }
}

TEST(TextTest, CountsCharactersAndNormalises) {
    EXPECT_EQ(utf8_length("São Paulo"), 9u);
    EXPECT_EQ(utf8_length(""), 0u);
    EXPECT_EQ(only_digits("529.982.247-25"), "52998224725");
    EXPECT_EQ(trim("  a b \t"), "a b");
    EXPECT_TRUE(iequals("NrEndCli", "NRENDCLI"));
    EXPECT_FALSE(iequals("ABC", "ABD"));
    EXPECT_EQ(zero_pad(4, 10), "0000000004");
    EXPECT_EQ(zero_pad(12345678901LL, 10), "12345678901");
}

// A trigger's refusal is written for the user and reaches them as it is; an engine's own
// failure never does (its text may hold SQL and values).
TEST(DatabaseErrorTest, TriggerRefusalsPassEngineFailuresDoNot) {
    const auto lite = classify_failure(soci::sqlite3_soci_error(
        "sqlite3_statement_backend::loadOne: Contas a receber bloqueadas.", 19));
    EXPECT_EQ(lite.kind, DatabaseFailure::Kind::clash);
    EXPECT_EQ(lite.refusal, "Contas a receber bloqueadas.");
    const auto pg = classify_failure(soci::postgresql_soci_error(
        "Cannot execute query. Fatal error. ERROR:  Contas a receber bloqueadas.\nCONTEXT:  "
        "PL/pgSQL function f() line 1 at RAISE\n",
        "P0001"));
    EXPECT_EQ(pg.kind, DatabaseFailure::Kind::clash);
    EXPECT_EQ(pg.refusal, "Contas a receber bloqueadas.");
    const auto unique = classify_failure(soci::sqlite3_soci_error(
        "sqlite3_statement_backend::loadOne: UNIQUE constraint failed: PAIS.CDPAIS", 19));
    EXPECT_EQ(unique.refusal, "Já existe país com a mesma chave (PAIS: CDPAIS).");
    EXPECT_EQ(classify_failure(soci::sqlite3_soci_error("disk I/O error", 10)).kind,
              DatabaseFailure::Kind::other);
    EXPECT_EQ(classify_failure(soci::postgresql_soci_error("ERROR:  syntax error", "42601")).kind,
              DatabaseFailure::Kind::other);
}

TEST(AnswerCacheTest, GivesAnAnswerAgainOnlyUnderItsVersionAndDropsTheOldestFirst) {
    AnswerCache cache(100); // bytes of keys and answers
    auto answer = [&](const std::string& key, const std::string& version) {
        const auto kept = cache.find(key, version);
        return kept ? *kept->answer : std::string("none");
    };
    const std::string forty(38, 'x');
    const std::string a_tag = cache.store("a", "v1", forty);
    EXPECT_EQ(answer("a", "v1"), forty);
    EXPECT_EQ(cache.find("a", "v1")->tag, a_tag);
    EXPECT_EQ(answer("a", "v2"), "none"); // the database changed since
    EXPECT_EQ(answer("b", "v1"), "none");
    const std::string b_tag = cache.store("b", "v1", forty);
    EXPECT_NE(b_tag, a_tag);
    EXPECT_EQ(answer("a", "v1"), forty); // a used last: b is now the oldest
    cache.store("c", "v1", forty);
    EXPECT_EQ(answer("b", "v1"), "none");
    EXPECT_EQ(answer("a", "v1"), forty);
    EXPECT_EQ(answer("c", "v1"), forty);
    const std::string new_tag = cache.store("a", "v2", "new"); // a key holds its latest only
    EXPECT_EQ(answer("a", "v1"), "none");
    EXPECT_EQ(answer("a", "v2"), "new");
    EXPECT_NE(new_tag, a_tag);
    EXPECT_EQ(cache.store("d", "v1", std::string(120, 'x')), ""); // larger than the whole
    EXPECT_EQ(answer("d", "v1"), "none");
    EXPECT_EQ(answer("c", "v1"), forty);
    // Another run of the server tags its first answer differently.
    EXPECT_NE(AnswerCache(100).store("a", "v1", forty), AnswerCache(100).store("a", "v1", forty));
}

} // namespace
} // namespace ct::server
