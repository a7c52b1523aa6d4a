// The ODBC layer against real databases: SQLite through the SQLite3 ODBC
// driver and PostgreSQL through the PostgreSQL Unicode driver.
#include <gtest/gtest.h>

#include <algorithm>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <sql.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "Cp932Oracle.h"
#include "DbTestUtil.h"
#include "OdbcText.h"
#include "OdbcConnection.h"
#include "OdbcQuery.h"
#include "SysUtils.h"

namespace {

using dbtest::Db;

// Parameterised over SQLite and PostgreSQL. Each test gets a connection opened from the
// per-database connection string and a fresh unique table name. The table is dropped afterwards
// only if the connection is still up.
class OdbcTest : public ::testing::TestWithParam<Db> {
protected:
    void SetUp() override {
        // The PostgreSQL instance first goes through DBTEST_REQUIRE_PG before any connection is
        // attempted.
        if (GetParam() == Db::PostgreSQL) DBTEST_REQUIRE_PG();
        ConnStr = dbtest::ConnFor(GetParam(), "odbc");
        Conn.SetConnectionString(ConnStr);
        Conn.Open();
        Table = dbtest::UniqueName("t");
    }
    // Tests that close Conn leave nothing to clean up. Tests that create no table make the drop
    // fail, so every error is swallowed.
    void TearDown() override {
        if (!Conn.Connected()) return;
        try {
            Exec("drop table " + Table);
        } catch (...) {
        }
    }
    bool Pg() const { return GetParam() == Db::PostgreSQL; }
    // Helpers turn parameter checking off. Tests that bind :name parameters build their own
    // TOdbcQuery instead. The optional connection lets a second connection run the same statement.
    int64_t Exec(const std::string& sql, TOdbcConnection* c = nullptr) {
        TOdbcQuery q(c ? c : &Conn);
        q.SetParamCheck(false);
        q.SetSQL(sql);
        q.ExecSQL();
        return q.RowsAffected();
    }
    std::unique_ptr<TOdbcQuery> Query(const std::string& sql, TOdbcConnection* c = nullptr) {
        auto q = std::make_unique<TOdbcQuery>(c ? c : &Conn);
        q->SetParamCheck(false);
        q->SetSQL(sql);
        q->Open();
        return q;
    }
    // Reads count(*) of the test table through Conn or through the given connection. Transaction
    // tests use this to see what another session sees.
    int Count(TOdbcConnection* c = nullptr) {
        auto q = Query("select count(*) from " + Table, c);
        return static_cast<int>(q->Fields(0).AsInteger());
    }
    std::string ConnStr, Table;
    TOdbcConnection Conn;
};

}  // namespace

// dbtest::DbName names each instance after its database.
INSTANTIATE_TEST_SUITE_P(Both, OdbcTest, ::testing::Values(Db::SQLite, Db::PostgreSQL), dbtest::DbName);

TEST_P(OdbcTest, ConnectsAndReportsTheCompletedString) {
    EXPECT_TRUE(Conn.Connected());
    const std::string& s = Conn.CompletedConnectionString();
    // The completed string is the one the driver returns after connecting, which is why it names
    // the driver for PostgreSQL.
    EXPECT_NE(s.find(Pg() ? "DRIVER=PostgreSQL Unicode;" : "Database="), std::string::npos) << s;
    // The password from the configured string must not appear in the completed string.
    EXPECT_EQ(s.find("PWD=zintavor"), std::string::npos) << s;   // the password is not shown
    Conn.Close();
    EXPECT_FALSE(Conn.Connected());
}

TEST_P(OdbcTest, DdlDmlAndAResultWithTypesAndNulls) {
    Exec("create table " + Table + " (id integer, name varchar(20), amount double precision, born date, memo " +
         (Pg() ? "text" : "text") + ")");
    EXPECT_EQ(Exec("insert into " + Table + " values (1, 'abc', 1.5, '2024-01-15', 'm1')"), 1);
    EXPECT_EQ(Exec("insert into " + Table + " values (2, null, null, null, null)"), 1);
    // amount becomes 3 for row 1. The null in row 2 stays null, yet both rows count as affected.
    EXPECT_EQ(Exec("update " + Table + " set amount = amount * 2"), 2);
    auto q = Query("select id, name, amount, born from " + Table + " order by id");
    ASSERT_EQ(q->FieldCount(), 4);
    // RecordCount is known right after Open, so the whole result is fetched up front.
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->Fields(0).FieldName(), "id");
    EXPECT_EQ(q->Fields(0).DataType(), ftInteger);
    EXPECT_EQ(q->Fields(0).Alignment(), taRightJustify);
    EXPECT_EQ(q->Fields(1).Alignment(), taLeftJustify);
    EXPECT_EQ(q->Fields(2).DataType(), ftFloat);
    EXPECT_EQ(q->Fields(2).Alignment(), taRightJustify);
    // Only PostgreSQL is checked for ftDate and the date format, because SQLite has no native date
    // column type.
    if (Pg()) {
        EXPECT_EQ(q->Fields(3).DataType(), ftDate);
    }
    EXPECT_EQ(q->Fields(0).AsString(), "1");
    EXPECT_EQ(q->Fields(1).AsString(), "abc");
    // 1.5 doubled is 3.0, shown without a decimal part under the dataset's float formatting.
    EXPECT_EQ(q->Fields(2).AsString(), "3");
    if (Pg()) {
        EXPECT_EQ(q->Fields(3).AsString(), "2024/01/15");
    }
    q->Next();
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(q->Fields(i).IsNull());
        EXPECT_EQ(q->Fields(i).AsString(), "");
    }
    q->Next();
    EXPECT_TRUE(q->Eof());
    // Two Prior calls from Eof reach record 1. Eof left the last record current, so the first
    // Prior lands on record 1.
    q->Prior();
    q->Prior();
    EXPECT_EQ(q->Fields(0).AsString(), "1");
    // A delete that matches nothing reports 0 rows, not an error.
    EXPECT_EQ(Exec("delete from " + Table + " where id = 99"), 0);
}

TEST_P(OdbcTest, OpeningAStatementWithoutResultRunsItOnceAndSaysSo) {
    Exec("create table " + Table + " (id integer)");
    TOdbcQuery q(&Conn);
    q.SetSQL("insert into " + Table + " values (7)");
    try {
        // Open on a statement with no result set still executes it and then raises a plain
        // EDatabaseError, checked by ClassName and not by a subclass. RowsAffected and the count
        // show the insert ran exactly once.
        q.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "CommandText は結果セットを返しません。");
        EXPECT_STREQ(e.ClassName(), "EDatabaseError");
    }
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.RowsAffected(), 1);
    EXPECT_EQ(Count(), 1);
}

TEST_P(OdbcTest, JapaneseTextBothWaysAndTheSubstitute) {
    Exec("create table " + Table + " (id integer, s varchar(100))");
    Exec("insert into " + Table + " values (1, '表示テスト～①')");
    TOdbcQuery ins(&Conn);
    ins.SetSQL("insert into " + Table + " values (2, :s)");
    // Binds Japanese text as a parameter, so it goes through the parameter path and not through
    // the SQL text.
    ins.Parameters().ParamByName("s").Value = TVariant(std::string("能力ソ"));
    ins.ExecSQL();
    // U+00E9 has no CP932 form: the server gets it by code point
    Exec("insert into " + Table + " values (3, " + (Pg() ? "chr(233)" : "char(233)") + " || 'x')");
    auto q = Query("select s from " + Table + " where id < 3 order by id");
    EXPECT_EQ(q->Fields(0).AsString(), "表示テスト～①");
    q->Next();
    EXPECT_EQ(q->Fields(0).AsString(), "能力ソ");
    // The first result excludes row 3, so nothing in it was replaced and LossyText stays false.
    EXPECT_FALSE(q->LossyText());
    auto where = Query("select id from " + Table + " where s = '能力ソ'");
    EXPECT_EQ(where->Fields(0).AsString(), "2");
    auto lossy = Query("select s from " + Table + " where id = 3");
    // The non-CP932 character arrives as "?", and the dataset flags the loss.
    EXPECT_EQ(lossy->Fields(0).AsString(), "?x");
    EXPECT_TRUE(lossy->LossyText());
}

// Which characters a result's text could not hold: counted in the labels and
// in every value, each named once, the first few only; a new run starts afresh.
TEST_P(OdbcTest, TheCharactersReplacedAreCountedAndNamed) {
    // PostgreSQL names a label by code point; the SQLite driver passes its labels through unchanged
    const std::string chr = Pg() ? "chr" : "char";
    // On PostgreSQL, columns a and b get labels that are themselves unrepresentable, so the labels
    // add two to the count. In values, a, b and c have one lost character each and d has five, for
    // 8. c repeats U+20BB7, which First names only once. First keeps five distinct code points, so
    // U+EC and U+1F600 of d are left out, and More reports that more exist.
    const std::string sql =
        "select " + chr + "(134071) || '野家' as " + (Pg() ? "U&\"\\+020BB7\"" : "a") + ", " + chr + "(8364) || '100' as " +
        (Pg() ? "U&\"\\20AC\"" : "b") + ", " + chr + "(134071) as c, " + chr + "(233) || " + chr + "(234) || " + chr +
        "(235) || " + chr + "(236) || " + chr + "(128512) as d, '表' as e";
    auto q = Query(sql);
    const TTextLoss& loss = q->TextLoss();
    std::vector<uint32_t> first = {0x20BB7, 0x20AC, 0xE9, 0xEA, 0xEB};
    if (Pg()) {
        // A label that becomes "?" twice is kept unique by a numbered suffix.
        EXPECT_EQ(q->Fields(0).FieldName(), "?");
        EXPECT_EQ(q->Fields(1).FieldName(), "?_1");
        EXPECT_EQ(loss.Count, 2 + 8);
    } else {
        EXPECT_EQ(loss.Count, 8);
    }
    EXPECT_EQ(q->Fields(0).AsString(), "?野家");
    EXPECT_EQ(q->Fields(3).AsString(), "?????");
    EXPECT_EQ(loss.First, first);
    EXPECT_TRUE(loss.More);
    q->Close();
    // Reopening with new SQL resets the loss record, so a run with no losses reports zero and an
    // empty First.
    q->SetSQL("select '表' as e");
    q->Open();
    EXPECT_EQ(q->TextLoss().Count, 0);
    EXPECT_TRUE(q->TextLoss().First.empty());
    EXPECT_FALSE(q->LossyText());
}

// Every character of the BMP through a fetch, one a row (PostgreSQL's text
// comes as UTF-8, SQLite's as UTF-16): a value is marked as not come through,
// and counted, exactly when iconv's way into CP932 and back does not give its
// character again; it shows as the look-alike iconv writes, or as "?".
TEST_P(OdbcTest, EveryCharacterOfTheBmpThatDoesNotComeBackIsMarkedAndCounted) {
    // Code points 55296–57343 (0xD800–0xDFFF, the surrogates) are excluded. That leaves 65535 −
    // 2048 rows, matching the row check below.
    const std::string sql =
        Pg() ? "select i, chr(i) from generate_series(1, 65535) i where i < 55296 or i > 57343 order by i"
             : "with recursive c(i) as (select 1 union all select i + 1 from c where i < 65535) "
               "select i, char(i) from c where i < 55296 or i > 57343";
    auto q = Query(sql);
    // The oracle gives, for each code point, the bytes a CP932 round trip through iconv produces,
    // and whether the character came back exactly, as a look-alike, or was lost.
    testutil::TCp932Oracle oracle;
    ASSERT_TRUE(oracle.Ok());
    int64_t lost = 0, alike = 0, rows = 0;
    std::vector<std::string> wrong;
    for (q->First(); !q->Eof(); q->Next(), ++rows) {
        const auto cp = static_cast<uint32_t>(q->Fields(0).AsInteger());
        std::string bytes;
        uint32_t back = 0;
        const testutil::TOracleFate fate = oracle.Fate(cp, bytes, back);
        const bool exact = fate == testutil::TOracleFate::Exact;
        lost += !exact;
        alike += fate == testutil::TOracleFate::LookAlike;
        // A row is wrong if its text differs from the oracle's bytes, if its lossy mark disagrees
        // with the oracle (lossy must equal !exact), or if the integer column is marked. Only the
        // first 20 wrong rows are kept for the failure message.
        if ((q->Fields(1).AsString() != bytes || q->ValueLossy(q->Fields(1)) == exact || q->ValueLossy(q->Fields(0))) &&
            wrong.size() < 20)
            wrong.push_back("U+" + std::to_string(cp) + " " + testutil::Hex(q->Fields(1).AsString()));
    }
    EXPECT_EQ(rows, 0xFFFF - 0x800);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    // The running totals must match the dataset's own counts, both for all non-exact characters
    // and for look-alikes alone.
    EXPECT_EQ(q->TextLoss().Count, lost);
    EXPECT_EQ(q->TextLoss().Alike, alike);
    EXPECT_GE(alike, 7);
}

// A look-alike is counted with the characters that became "?", named with
// what it became, and marks only its own value.
TEST_P(OdbcTest, ALookAlikeIsCountedAndNamedWithTheSubstitutes) {
    const std::string chr = Pg() ? "chr" : "char";
    // U+301C and U+2212 have CP932 look-alikes and show as "～" and "－". U+20AC has none and
    // becomes "?". Column c is plain ASCII, so it is the only value not marked.
    auto q = Query("select 'A' || " + chr + "(12316) || 'B' as a, " + chr + "(8722) || '5' as b, 'x' as c, " + chr +
                   "(8364) as d");
    EXPECT_EQ(q->Fields(0).AsString(), "A～B");
    EXPECT_EQ(q->Fields(1).AsString(), "－5");
    EXPECT_EQ(q->Fields(3).AsString(), "?");
    const std::vector<bool> lossy = {true, true, false, true};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q->ValueLossy(q->Fields(i)), lossy[static_cast<size_t>(i)]) << i;
    // Count includes the look-alikes (3 in all, 2 of them look-alikes), and First lists them in
    // column order.
    EXPECT_EQ(q->TextLoss().Count, 3);
    EXPECT_EQ(q->TextLoss().Alike, 2);
    EXPECT_EQ(q->TextLoss().First, (std::vector<uint32_t>{0x301C, 0x2212, 0x20AC}));
    EXPECT_TRUE(q->LossyText());
}

TEST_P(OdbcTest, BinaryParametersAndLongValuesComeBackWhole) {
    Exec("create table " + Table + " (id integer, b " + std::string(Pg() ? "bytea" : "blob") + ", t text)");
    std::string bin;
    // 70000 bytes of i*7 truncated to char cover every byte value. The 30000-character text has
    // 20000 "表" and 10000 "a", making both values larger than 64 KiB.
    for (int i = 0; i < 70000; ++i) bin.push_back(static_cast<char>(i * 7));
    std::string text;
    for (int i = 0; i < 30000; ++i) text += i % 3 ? "表" : "a";
    TOdbcQuery ins(&Conn);
    ins.SetSQL("insert into " + Table + " values (:id, :b, :t)");
    ins.Parameters().ParamByName("id").Value = TVariant(1);
    ins.Parameters().ParamByName("b").Value = TVariant(TBytes{bin});
    ins.Parameters().ParamByName("t").Value = TVariant(text);
    ins.ExecSQL();
    ins.Parameters().ParamByName("id").Value = TVariant(2);
    ins.Parameters().ParamByName("b").Value = TVariant(TBytes{std::string("\x00\xFF", 2)});
    ins.Parameters().ParamByName("t").Value = TVariant(std::string("短い"));
    ins.ExecSQL();
    auto q = Query("select b, t from " + Table + " order by id");
    // SQLite's column of any value shows bytes as their hex digits
    if (Pg()) EXPECT_TRUE(q->Fields(0).IsBlob() || q->Fields(0).IsBinary());
    else EXPECT_EQ(q->Fields(0).DataType(), ftVariant);
    EXPECT_TRUE(q->Fields(1).IsBlob() || q->Fields(1).DataType() == ftString || q->Fields(1).DataType() == ftWideString);
    // Maps raw bytes to what AsString should show: unchanged on PostgreSQL, and uppercase hex
    // digits with spaces removed on SQLite, whose column comes back as ftVariant.
    auto shown = [&](const std::string& b) {
        if (Pg()) return b;
        std::string hex = testutil::Hex(b);
        hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
        return hex;
    };
    EXPECT_TRUE(q->Fields(0).AsString() == shown(bin));
    TVariant v;
    // ReadRowValue re-reads the row's stored value for the field, so the exact bytes can be
    // compared even where AsString shows hex.
    ASSERT_TRUE(q->ReadRowValue(0, q->Fields(0), v));
    EXPECT_TRUE(v == TVariant(TBytes{bin}));
    EXPECT_TRUE(q->Fields(1).AsString() == text);
    q->Next();
    // The two-byte value includes a zero byte, which must not end the value early.
    EXPECT_EQ(q->Fields(0).AsString(), shown(std::string("\x00\xFF", 2)));
    ASSERT_TRUE(q->ReadRowValue(1, q->Fields(0), v));
    EXPECT_EQ(v, TVariant(TBytes{std::string("\x00\xFF", 2)}));
    EXPECT_EQ(q->Fields(1).AsString(), "短い");
}

TEST_P(OdbcTest, ManyRowsAreFetchedInBlocksWithProgressEvery256) {
    const int n = 70000;
    std::string gen = Pg() ? "select g, 'r' || g, case when g % 3 = 0 then null else g * 0.5 end from generate_series(1, " +
                                 std::to_string(n) + ") g"
                           : "with recursive c(g) as (select 1 union all select g + 1 from c where g < " + std::to_string(n) +
                                 ") select g, 'r' || g, case when g % 3 = 0 then null else g * 0.5 end from c";
    TOdbcQuery q(&Conn);
    q.SetSQL(gen);
    int progress = 0;
    // OnFetchProgress fires once per 256 rows fetched, so 70000 rows give 273 calls. All of them
    // happen inside Open, since the count is checked right after.
    q.OnFetchProgress = [&] { ++progress; };
    q.Open();
    EXPECT_EQ(q.RecordCount(), n);
    EXPECT_EQ(progress, n / 256);
    int rows = 0;
    int64_t sum = 0;
    int nulls = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++rows;
        sum += q.Fields(0).AsInteger();
        if (q.Fields(2).IsNull()) ++nulls;
    }
    EXPECT_EQ(rows, n);
    // The sum of 1..70000 is 2450035000. The third column is null for every multiple of 3, which
    // is 23333 rows.
    EXPECT_EQ(sum, int64_t(n) * (n + 1) / 2);
    EXPECT_EQ(nulls, n / 3);
    // 65537 is the first record number above 2^16.
    q.SetRecNo(65537);
    EXPECT_EQ(q.Fields(1).AsString(), "r65537");
    q.Last();
    EXPECT_EQ(q.Fields(0).AsString(), std::to_string(n));
}

TEST_P(OdbcTest, TransactionsCommitRollBackAndAreRolledBackAtDisconnect) {
    Exec("create table " + Table + " (id integer)");
    TOdbcConnection other;
    other.SetConnectionString(ConnStr);
    other.Open();

    Conn.BeginTrans();
    EXPECT_TRUE(Conn.InTransaction());
    Exec("insert into " + Table + " values (1)");
    // Rollback must leave the transaction and undo the insert. Count runs on Conn itself.
    Conn.RollbackTrans();
    EXPECT_FALSE(Conn.InTransaction());
    EXPECT_EQ(Count(), 0);

    Conn.BeginTrans();
    try {
        // A nested BeginTrans is refused, and the open transaction is kept; the commit that
        // follows still applies.
        Conn.BeginTrans();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "トランザクションは既に開始されています。");
    }
    Exec("insert into " + Table + " values (2)");
    Conn.CommitTrans();
    // Counts through the second connection, which can only see committed rows.
    EXPECT_EQ(Count(&other), 1);

    // Both commit and rollback with no open transaction raise the same error.
    for (auto op : {&TOdbcConnection::CommitTrans, &TOdbcConnection::RollbackTrans}) {
        try {
            (Conn.*op)();
            FAIL();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, "トランザクションが開始されていません。");
        }
    }

    other.Close();   // SQLite allows one writer: let the other go before the open transaction
    Conn.BeginTrans();
    Exec("insert into " + Table + " values (3)");
    // Closing with an open transaction rolls it back, so row 3 is gone and the other connection
    // still counts 1. Conn is reopened so TearDown can drop the table.
    Conn.Close();
    EXPECT_FALSE(Conn.InTransaction());
    other.Open();
    EXPECT_EQ(Count(&other), 1);
    Conn.Open();
}

TEST_P(OdbcTest, ServerErrorsArriveWithTheirTexts) {
    TOdbcQuery q(&Conn);
    q.SetSQL("select * from no_such_table_x");
    try {
        q.Open();
        FAIL();
    } catch (const EOdbcError& e) {
        EXPECT_STREQ(e.ClassName(), "EOdbcError");
        if (Pg()) {
            EXPECT_NE(e.Message.find("relation \"no_such_table_x\" does not exist"), std::string::npos) << e.Message;
            EXPECT_EQ(e.SQLState, "42P01");
        } else {
            EXPECT_NE(e.Message.find("no such table: no_such_table_x"), std::string::npos) << e.Message;
        }
    }
    EXPECT_FALSE(q.Active());
    // An ordinary SQL error must not mark the connection as lost.
    EXPECT_FALSE(Conn.ConnectionLost());
}

// A server's message with characters CP932 cannot keep exactly says which,
// as a result's line does: a substitute, a look-alike, a character beyond
// the BMP (PostgreSQL echoes the value or name; SQLite the file it could not
// open, and its driver gives a character beyond the BMP as its four bytes).
TEST_P(OdbcTest, ServerMessagesSayWhichOfTheirCharactersWereReplaced) {
    const struct {
        const char* Pg;
        const char* Sqlite;
        const char* Shown;  // in the message, as CP932
        // The expected last line of the message names each replaced character, and for a
        // look-alike, what it became. The second SQLite case uses U+D55C, which lies inside the
        // BMP, so that case names U+D55C and not U+20BB7.
        std::string Line;
    } cases[] = {
        {"select U&'\\20AC5'::int", "attach char(8364) || '5/no/x.db' as d", "?5",
         "メッセージの文字のうち、シフトJISで表せない 1 文字を \"?\" に置き換えました：U+20AC"},
        {"select * from U&\"\\+020BB7tbl\"", "attach char(54620) || 'tbl/no/x.db' as d", "?tbl",
         std::string("メッセージの文字のうち、シフトJISで表せない 1 文字を \"?\" に置き換えました：") +
             (Pg() ? "U+20BB7" : "U+D55C")},
        {"select U&'\\301C5'::int", "attach char(12316) || '5/no/x.db' as d", "～5",
         "メッセージの文字のうち、シフトJISで表せない 1 文字を似た文字に置き換えました：U+301C→～"},
        {"select U&'\\2212\\20AC5'::int", "attach char(8722, 8364) || '5/no/x.db' as d", "－?5",
         "メッセージの文字のうち、シフトJISで表せない 2 文字を置き換えました（\"?\" に 1 文字、似た文字に 1 文字）："
         "U+2212→－、U+20AC"},
        {"select '表5'::int", "attach '表5/no/x.db' as d", "表5", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Pg() ? c.Pg : c.Sqlite);
        TOdbcQuery q(&Conn);
        q.SetParamCheck(false);
        q.SetSQL(Pg() ? c.Pg : c.Sqlite);
        try {
            q.Open();
            ADD_FAILURE() << "no error";
        } catch (const EOdbcError& e) {
            EXPECT_NE(e.Message.find(c.Shown), std::string::npos) << e.Message;
            // A message with nothing replaced has no note at all. The fifth case checks that the
            // marker phrase is absent.
            const size_t at = e.Message.find("シフトJIS");
            if (c.Line.empty()) {
                EXPECT_EQ(at, std::string::npos) << e.Message;
                continue;
            }
            // the last line of the message
            const std::string line = "\r\n" + c.Line;
            ASSERT_GE(e.Message.size(), line.size()) << e.Message;
            EXPECT_EQ(e.Message.substr(e.Message.size() - line.size()), line) << e.Message;
        }
    }
    EXPECT_FALSE(Conn.ConnectionLost());
}

// A COPY through the connection (the driver would wait for its data for
// ever) is refused before anything of the text is sent; the connection goes on.
TEST(OdbcPg, CopyThroughTheConnectionIsRefusedAndRunsNothing) {
    DBTEST_REQUIRE_PG();
    TOdbcConnection c;
    c.SetConnectionString(dbtest::PgConn());
    c.Open();
    const std::string table = dbtest::UniqueName("t");
    const std::string make = "create table " + table + " (n integer)";
    const std::vector<std::string> texts = {
        "copy (select 1) to stdout",
        "select 1 as b; copy (select 1) to stdout; select 2 as a",
        make + "; copy " + table + " from stdin",
    };
    // open selects Open with parameter checking on, or ExecSQL with it off. Each text is thus
    // tried through both paths.
    auto run = [&](const std::string& sql, bool open, bool params) {
        TOdbcQuery q(&c);
        q.SetParamCheck(params);
        q.SetSQL(sql);
        if (open) q.Open();
        else q.ExecSQL();
        return open ? q.Fields(0).AsString() : std::string();
    };
    for (const bool open : {true, false}) {
        for (const std::string& sql : texts) {
            SCOPED_TRACE(sql);
            try {
                // All three texts are refused before anything in them runs, including a COPY
                // between other statements in one batch.
                run(sql, open, open);
                FAIL();
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message,
                          "COPY ... FROM STDIN / TO STDOUT のように、データを接続を通して直接やり取りする文は"
                          "この接続では実行できません。文は実行していません。");
            }
            EXPECT_FALSE(c.ConnectionLost());
            // After each refusal, the same connection still runs an ordinary query.
            EXPECT_EQ(run("select 2 as a", true, false), "2");
        }
    }
    // the table of the refused batch was not made
    run(make, false, false);
    EXPECT_EQ(run("select count(*) from " + table, true, false), "0");
    run("drop table " + table, false, false);
}

TEST_P(OdbcTest, DisconnectClosesEveryDatasetAndADeadConnectionLetsGo) {
    auto q = Query("select 1 as a");
    ASSERT_TRUE(q->Active());
    // Closing a connection closes every dataset opened on it. A closed dataset then refuses to
    // open while its connection is down.
    Conn.Close();
    EXPECT_FALSE(q->Active());
    try {
        q->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "データベースに接続していません。");
    }
    {
        auto c = std::make_unique<TOdbcConnection>();
        c->SetConnectionString(ConnStr);
        c->Open();
        q->SetConnection(c.get());
        q->Open();
        EXPECT_TRUE(q->Active());
    }   // the connection goes: the dataset is closed and let go
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->Connection(), nullptr);
    EXPECT_THROW(q->Open(), EDatabaseError);
}

TEST_P(OdbcTest, NamedParametersOfEveryKind) {
    Exec("create table " + Table + " (i integer, f double precision, s varchar(10), d " +
         std::string(Pg() ? "timestamp" : "varchar(30)") + ")");
    TOdbcQuery ins(&Conn);
    // The parameter count is 4: ":ignored" sits inside a comment and is not a parameter.
    ins.SetSQL("insert into " + Table + " values (:i, :f, :s, :d) -- :ignored");
    ASSERT_EQ(ins.Parameters().Count(), 4);
    ins.Parameters().ParamByName("i").Value = TVariant(int64_t(-5));
    ins.Parameters().ParamByName("f").Value = TVariant(2.25);
    ins.Parameters().ParamByName("s").Value = TVariant();
    TSQLTimeStamp t{2023, 12, 31, 23, 59, 1, 0};
    ins.Parameters().ParamByName("d").Value = TVariant(t);
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);
    TOdbcQuery sel(&Conn);
    sel.SetSQL("select i, f, s, d, ':i' from " + Table + " where i = :i and i = :I");
    sel.Parameters().ParamByName("i").Value = TVariant(-5);
    sel.Open();
    ASSERT_EQ(sel.RecordCount(), 1);
    EXPECT_EQ(sel.Fields(0).AsString(), "-5");
    EXPECT_EQ(sel.Fields(1).AsString(), "2.25");
    EXPECT_TRUE(sel.Fields(2).IsNull());
    // On PostgreSQL the timestamp column uses the dataset's date format. SQLite's column is
    // varchar, so it returns the text as stored, with dashes.
    EXPECT_EQ(sel.Fields(3).AsString().substr(0, 10), Pg() ? "2023/12/31" : "2023-12-31");
    EXPECT_EQ(sel.Fields(4).AsString(), ":i");
}

TEST_P(OdbcTest, WrongSettingsGiveClearErrors) {
    TOdbcConnection c;
    // An ADO-style string whose data source does not exist fails with the driver manager's IM002
    // state.
    c.SetConnectionString("Provider=MSDASQL.1;Data Source=no_such_dsn_zintavor");
    try {
        c.Open();
        FAIL();
    } catch (const EOdbcError& e) {
        EXPECT_NE(e.Message.find("Data source name not found"), std::string::npos) << e.Message;
        EXPECT_EQ(e.SQLState, "IM002");
    }
    EXPECT_FALSE(c.Connected());
    c.SetConnectionString(ConnStr);
    c.LoginPrompt = true;
    std::string seenUser;
    // With LoginPrompt on, OnLogin receives the user from the connection string. Returning false
    // cancels the open with a dedicated error; SQLite's string has no user, so the handler sees an
    // empty one.
    c.OnLogin = [&](std::string& user, std::string&) { seenUser = user; return false; };
    try {
        c.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "ログインがキャンセルされました。");
    }
    EXPECT_EQ(seenUser, Pg() ? "zintavor" : "");
    c.OnLogin = [](std::string&, std::string&) { return true; };
    c.Open();
    EXPECT_TRUE(c.Connected());
}

// No time limit is put on a statement: the statement handle carries none
// while its result is fetched, and PostgreSQL's own statement_timeout stays
// what the server says (0) before, during and after it.
TEST_P(OdbcTest, NoStatementTimeLimitIsSet) {
    // SQLite has no statement_timeout, so its setting is fixed at "0" to let the same checks run.
    auto setting = [&] {
        return Pg() ? Query("show statement_timeout")->Fields(0).AsString() : std::string("0");
    };
    EXPECT_EQ(setting(), "0");
    TOdbcQuery q(&Conn);
    q.SetParamCheck(false);
    q.SetSQL(Pg() ? "select current_setting('statement_timeout'), g from generate_series(1, 600) g"
                  : "with recursive n(g) as (select 1 union all select g + 1 from n where g < 600) select '0', g from n");
    int calls = 0;
    // Runs mid-fetch. 600 rows give at least two progress calls. timeout starts at 99 so that a
    // call that wrote nothing would be caught.
    q.OnFetchProgress = [&] {
        ++calls;
        ASSERT_NE(q.StatementHandle(), nullptr);
        SQLULEN timeout = 99;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLGetStmtAttr(q.StatementHandle(), SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr)));
        EXPECT_EQ(timeout, 0u);
        EXPECT_EQ(setting(), "0");
    };
    q.Open();
    EXPECT_GE(calls, 2);
    // Once Open returns, the result is fully fetched and the statement handle has been released.
    EXPECT_EQ(q.StatementHandle(), nullptr);
    EXPECT_EQ(q.Fields(0).AsString(), "0");
    EXPECT_EQ(setting(), "0");
}

// PostgreSQL only: time-outs and a server connection that goes away.

TEST(OdbcPg, LoginTimeoutEndsAConnectThatHangs) {
    DBTEST_REQUIRE_PG();
    // a listening socket that never answers
    int port = 0;
    // The socket accepts connections through its backlog but never answers. Only Connect Timeout=2
    // can end the connect, and Open must then raise EOdbcError.
    const int s = dbtest::LoopbackSocket(port);
    ASSERT_GE(s, 0);
    ASSERT_EQ(listen(s, 4), 0);
    TOdbcConnection c;
    c.SetConnectionString("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(port) +
                          ";DATABASE=x;UID=x;PWD=x;Connect Timeout=2");
    EXPECT_THROW(c.Open(), EOdbcError);
    EXPECT_FALSE(c.Connected());
    close(s);
}

TEST(OdbcPg, DroppedServerConnectionGivesAClearErrorAndReconnects) {
    DBTEST_REQUIRE_PG();
    TOdbcConnection victim, killer;
    victim.SetConnectionString(dbtest::PgConn());
    killer.SetConnectionString(dbtest::PgConn());
    victim.Open();
    killer.Open();
    // The victim holds an open transaction when its server process is terminated.
    victim.BeginTrans();
    std::string pid;
    {
        TOdbcQuery q(&victim);
        q.SetSQL("select pg_backend_pid()");
        q.Open();
        pid = q.Fields(0).AsString();
    }
    {
        TOdbcQuery k(&killer);
        k.SetSQL("select pg_terminate_backend(" + pid + ")");
        k.Open();
        // pg_terminate_backend reports success, which shows as "1".
        EXPECT_EQ(k.Fields(0).AsString(), "1");
    }
    TOdbcQuery q(&victim);
    q.SetSQL("select 1");
    try {
        q.Open();
        FAIL();
    } catch (const EOdbcError& e) {
        // rfind at position 0 is a starts-with check: the lost-connection text comes first,
        // followed by a CRLF and the driver's detail.
        EXPECT_EQ(e.Message.rfind("データベースとの接続が切断されました。再接続してください。\r\n", 0), 0u) << e.Message;
    }
    EXPECT_TRUE(victim.ConnectionLost());
    // Close must succeed on a lost connection even though rolling back the transaction fails, so
    // that Open can reconnect.
    victim.Close();   // the rollback of the lost transaction fails quietly
    victim.Open();
    EXPECT_FALSE(victim.ConnectionLost());
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
}

// A driver's library, once the layer has loaded it (to see which API it
// offers), stays for the rest of the process: unloading a driver takes the
// libraries with thread-local data it brings (libpq, Kerberos, GnuTLS) with
// it, which are not made to be unloaded and loaded again. The ANSI driver is
// one no other test connects with, so only this look loads it.
TEST(OdbcDriverLibrary, StaysLoadedOnceLookedAt) {
    // Looking up the driver's library is what loads it. The test then checks it stayed loaded.
    std::string library = odbc::DriverLibrary("DRIVER=PostgreSQL ANSI;");
    ASSERT_FALSE(library.empty()) << "the PostgreSQL ANSI driver is installed with odbc-postgresql";
    if (library.find('/') == std::string::npos) {
        // a bare name lies in the driver folder beside the driver manager's library
        Dl_info info{};
        // dladdr on SQLAllocHandle gives the driver manager's own file path. A bare driver name is
        // resolved in the "odbc" folder beside it.
        ASSERT_NE(dladdr(reinterpret_cast<void*>(&SQLAllocHandle), &info), 0);
        const std::string dm(info.dli_fname);
        library = dm.substr(0, dm.rfind('/') + 1) + "odbc/" + library;
    }
    EXPECT_TRUE(odbc::DriverIsAnsiOnly(library));
    // RTLD_NOLOAD returns a handle only if the library is already loaded. The dlclose drops the
    // reference that this call added.
    void* held = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(held, nullptr) << library << " was unloaded";
    if (held) dlclose(held);
}
