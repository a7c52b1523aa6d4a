// Editing a query result: posts, appends and deletes written to the table of
// the result, against SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "DbTestUtil.h"
#include "OdbcTestUtil.h"
#include "OdbcConnection.h"
#include "OdbcQuery.h"

namespace {

using dbtest::Db;

class OdbcEditTest : public ::testing::TestWithParam<Db> {
protected:
    void SetUp() override {
        if (GetParam() == Db::PostgreSQL) DBTEST_REQUIRE_PG();
        ConnString = dbtest::ConnFor(GetParam(), "odbcedit");
        Conn.SetConnectionString(ConnString);
        Conn.Open();
        Table = dbtest::UniqueName("ed");
    }
    void TearDown() override {
        if (!Conn.Connected()) return;
        for (const std::string& t : {Table, Table + "_k", Table + "_j", Table + "_i"}) {
            try {
                Exec("drop table " + t);
            } catch (...) {
            }
        }
    }
    void Exec(const std::string& sql) { odbctest::Exec(Conn, sql); }
    std::unique_ptr<TOdbcQuery> Query(const std::string& sql) { return odbctest::Query(Conn, sql); }
    // The table's rows as "id:name:n" lines, ordered by id (null as "-").
    std::string Rows(const std::string& table) {
        auto q = Query("select id, name, n from " + table + " order by id");
        std::string out;
        for (; !q->Eof(); q->Next()) {
            for (int c = 0; c < 3; ++c) {
                out += q->Fields(c).IsNull() ? "-" : q->Fields(c).AsString();
                out += c < 2 ? ":" : "\n";
            }
        }
        return out;
    }
    void MakeKeyed() {
        Exec("create table " + Table + " (id integer primary key, name varchar(40), n integer)");
        Exec("insert into " + Table + " values (1, 'いち', 10)");
        Exec("insert into " + Table + " values (2, 'に', NULL)");
        Exec("insert into " + Table + " values (3, 'さん', 30)");
    }
    // The count of the table's rows where Where holds, as text.
    std::string Count(const std::string& table, const std::string& where) {
        return Query("select count(*) from " + table + " where " + where)->Fields(0).AsString();
    }
    // Another session on the same database.
    std::unique_ptr<TOdbcConnection> Other() {
        auto c = std::make_unique<TOdbcConnection>();
        c->SetConnectionString(ConnString);
        c->Open();
        return c;
    }
    std::string ConnString;
    TOdbcConnection Conn;
    std::string Table;
};

INSTANTIATE_TEST_SUITE_P(Both, OdbcEditTest, ::testing::Values(Db::SQLite, Db::PostgreSQL), dbtest::DbName);

TEST_P(OdbcEditTest, PostWritesTheChangedColumnsOfTheRecord) {
    MakeKeyed();
    auto q = Query("select id, name, n from " + Table + " order by id");
    ASSERT_TRUE(q->CanModify()) << "no table traced";
    q->SetRecNo(2);
    q->Edit();
    q->Fields(1).SetAsString("にに（更新）");
    q->Fields(2).SetAsString("22");
    q->Post();
    EXPECT_EQ(Rows(Table), "1:いち:10\n2:にに（更新）:22\n3:さん:30\n");
    // the result shows the posted values, read through the cursor and by number
    EXPECT_EQ(q->Fields(1).AsString(), "にに（更新）");
    TVariant v;
    EXPECT_TRUE(q->ReadRowValue(1, q->Fields(2), v));
    EXPECT_EQ(v.AsInteger(), 22);
    q->First();
    EXPECT_EQ(q->Fields(1).AsString(), "いち");
    // a value cleared becomes NULL in the table
    q->Edit();
    q->Fields(2).Clear();
    q->Post();
    EXPECT_EQ(Rows(Table), "1:いち:-\n2:にに（更新）:22\n3:さん:30\n");
}

TEST_P(OdbcEditTest, AppendAndDeleteReachTheTable) {
    MakeKeyed();
    auto q = Query("select id, name, n from " + Table + " order by id");
    q->Append();
    q->Fields(0).SetAsString("4");
    q->Fields(1).SetAsString("よん");
    q->Post();
    EXPECT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(Rows(Table), "1:いち:10\n2:に:-\n3:さん:30\n4:よん:-\n");

    q->SetRecNo(2);
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->Fields(1).AsString(), "さん");
    TVariant v;
    ASSERT_TRUE(q->ReadRowValue(2, q->Fields(1), v));
    EXPECT_EQ(v.AsString(), "よん");
    EXPECT_EQ(Rows(Table), "1:いち:10\n3:さん:30\n4:よん:-\n");
    // a record inserted before the current one
    q->SetRecNo(2);
    q->Insert();
    q->Fields(0).SetAsInteger(2);
    q->Fields(1).SetAsString("にふたたび");
    q->Post();
    ASSERT_TRUE(q->ReadRowValue(1, q->Fields(1), v));
    EXPECT_EQ(v.AsString(), "にふたたび");
    ASSERT_TRUE(q->ReadRowValue(2, q->Fields(1), v));
    EXPECT_EQ(v.AsString(), "さん");
    EXPECT_EQ(Rows(Table), "1:いち:10\n2:にふたたび:-\n3:さん:30\n4:よん:-\n");
}

// A change is refused, and nothing is written, when its record cannot be
// told apart or is no longer there; the record stays in editing.
TEST_P(OdbcEditTest, AChangeThatWouldReachNoRecordOrSeveralIsRefused) {
    Exec("create table " + Table + " (id integer, name varchar(40), n integer)");
    Exec("insert into " + Table + " values (1, 'a', 1)");
    Exec("insert into " + Table + " values (1, 'a', 1)");
    Exec("insert into " + Table + " values (2, 'b', 2)");
    auto q = Query("select id, name, n from " + Table + " order by id");
    ASSERT_TRUE(q->CanModify());
    q->Edit();
    q->Fields(1).SetAsString("z");
    try {
        q->Post();
        FAIL() << "posted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "更新する行を一つに特定できません（該当 2 行）。同じ値の行が複数あります。");
    }
    EXPECT_EQ(q->State(), dsEdit);
    EXPECT_EQ(q->Fields(1).AsString(), "z");
    EXPECT_EQ(Rows(Table), "1:a:1\n1:a:1\n2:b:2\n");
    q->Cancel();
    EXPECT_THROW(q->Delete(), EDatabaseError);
    EXPECT_EQ(Rows(Table), "1:a:1\n1:a:1\n2:b:2\n");

    // someone else changed the record after it was read
    q->Last();
    Exec("update " + Table + " set name = 'changed' where id = 2");
    q->Edit();
    q->Fields(2).SetAsString("5");
    try {
        q->Post();
        FAIL() << "posted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "更新する行が見つかりません。読み込んだ後に変更または削除された可能性があります。");
    }
    EXPECT_EQ(Rows(Table), "1:a:1\n1:a:1\n2:changed:2\n");
}

TEST_P(OdbcEditTest, AKeyFindsTheRecordWhateverTheOtherColumnsHold) {
    MakeKeyed();
    auto q = Query("select id, name, n from " + Table + " order by id");
    Exec("update " + Table + " set n = 99 where id = 1");
    q->Edit();
    q->Fields(1).SetAsString("one");
    q->Post();
    EXPECT_EQ(Rows(Table), "1:one:99\n2:に:-\n3:さん:30\n");
}

// PostgreSQL names a column by code point: "c😀" comes back as "c?", "c〜"
// as "c～", which would write the column of that name beside it. Such a
// result is not written at all.
TEST(OdbcEditPg, AResultWhoseNamesDidNotComeThroughExactlyCannotBeChanged) {
    DBTEST_REQUIRE_PG();
    TOdbcConnection conn;
    conn.SetConnectionString(dbtest::PgConn());
    conn.Open();
    const struct {
        const char* Lost;   // the column's name as a Unicode-escaped identifier
        const char* Shown;  // what it comes back as, the name of the column beside it
    } cases[] = {{"U&\"c\\+01F600\"", "c?"}, {"U&\"c\\301C\"", "c～"}, {"U&\"c\\2212\"", "c－"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        const std::string table = dbtest::UniqueName("ed");
        odbctest::Exec(conn, "create table " + table + " (id integer primary key, " + c.Lost + " integer, \"" + c.Shown +
                                 "\" integer)");
        odbctest::Exec(conn, "insert into " + table + " values (1, 10, 20)");
        auto q = odbctest::Query(conn, "select * from " + table);
        EXPECT_EQ(q->Fields(1).FieldName(), c.Shown);
        EXPECT_FALSE(q->CanModify());
        EXPECT_EQ(q->ReadOnlyMessage(),
                  "読み取り専用のデータセットは変更できません\r\n"
                  "表や列の名前にシフトJISで表せない文字があります（\"?\" や似た文字に置き換わった名前は別の表や列を指します）。");
        EXPECT_THROW(q->Edit(), EDatabaseError);
        auto after = odbctest::Query(conn, "select \"" + std::string(c.Shown) + "\" from " + table);
        EXPECT_EQ(after->Fields(0).AsString(), "20");
        odbctest::Exec(conn, "drop table " + table);
    }
}

// A value that did not come through CP932 exactly ("Étude" shows as "?tude",
// "〜tude" as "～tude") is not what the table holds: it is never written back
// (its cell is refused, naming the characters), the record's other cells are
// written by the key and leave it as the table holds it, and a delete still
// tells whether another session changed it since (to another character, or
// to the one it is shown as). A record that only such a value (or a key
// holding one) could find is refused with that reason before anything is
// written.
TEST_P(OdbcEditTest, AValueThatDidNotComeThroughExactlyIsNeverWrittenBackNorUsedToFindARecord) {
    const bool pg = GetParam() == Db::PostgreSQL;
    // the text, written without a character CP932 lacks in this source
    auto text = [&](int code) { return std::string(pg ? "chr(" : "char(") + std::to_string(code) + ") || 'tude'"; };
    auto count = [&](const std::string& table, const std::string& where) {
        auto q = Query("select count(*) from " + table + " where " + where);
        return q->Fields(0).AsString();
    };
    auto refusal = [&](const std::exception& e) { return static_cast<const Exception&>(e).Message; };
    const struct {
        int Code;
        int Other;   // what another session changes it to
        const char* Shown;
        const char* Named;
    } lost[] = {
        {0xC9, 0xCA, "?tude", "U+00C9"},           {0x1F600, 0x1F601, "?tude", "U+1F600"},
        {0x20AC, 0x20AD, "?tude", "U+20AC"},       {0xD55C, 0xD55D, "?tude", "U+D55C"},
        {0x301C, 0xFF5E, "～tude", "U+301C→～"}, {0x2212, 0xFF0D, "－tude", "U+2212→－"},
    };
    for (const auto& c : lost) {
        SCOPED_TRACE(c.Named);
        Exec("drop table if exists " + Table);
        MakeKeyed();
        Exec("update " + Table + " set name = " + text(c.Code) + " where id = 1");
        auto q = Query("select id, name, n from " + Table + " order by id");
        ASSERT_TRUE(q->LossyText());
        EXPECT_EQ(q->Fields(1).AsString(), c.Shown);
        const std::string refused = std::string("フィールド 'name' の値にはシフトJISで表せない文字（") + c.Named +
                                    "）があり、表示している値はデータベースの値と異なるため、グリッドでは変更できません"
                                    "（書き戻すと元の文字が失われます）。";
        EXPECT_EQ(q->CellReadOnlyMessage(0, q->Fields(1)), refused);
        EXPECT_EQ(q->CellReadOnlyMessage(0, q->Fields(2)), "");
        EXPECT_EQ(q->CellReadOnlyMessage(1, q->Fields(1)), "");
        // the text itself, with what is typed after it: refused
        q->Edit();
        try {
            q->Fields(1).SetAsString(c.Shown + std::string(" X"));
            FAIL() << "written back";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(refusal(e), refused);
        }
        // another cell of the record: the key finds it, and the text stays as the table holds it
        q->Fields(2).SetAsInteger(11);
        q->Post();
        EXPECT_EQ(count(Table, "id = 1 and n = 11 and name = " + text(c.Code)), "1");
        EXPECT_EQ(q->CellReadOnlyMessage(0, q->Fields(1)), refused) << "read back, it is still not exact";
        // changed meanwhile to another character shown the same way: the delete is refused
        Exec("update " + Table + " set name = " + text(c.Other) + " where id = 1");
        try {
            q->Delete();
            FAIL() << "deleted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(refusal(e), "削除する行は、読み込んだ後に変更されています（列 'name' の値が読み込んだ値と異なります）。"
                                  "何も書き込んでいません。");
        }
        Exec("update " + Table + " set name = " + text(c.Code) + " where id = 1");
        q->Delete();
        EXPECT_EQ(Rows(Table), "2:に:-\n3:さん:30\n");
    }

    // without a key every value finds the record, and a key's own value must
    for (const auto& c : {lost[0], lost[5]}) {
        SCOPED_TRACE(c.Named);
        Exec("drop table if exists " + Table + "_k");
        Exec("drop table if exists " + Table + "_j");
        Exec("create table " + Table + "_k (code varchar(20) primary key, n integer)");
        Exec("insert into " + Table + "_k values (" + text(c.Code) + ", 1)");
        Exec("create table " + Table + "_j (name varchar(20), n integer)");
        Exec("insert into " + Table + "_j values (" + text(c.Code) + ", 1)");
        const std::string lacks = std::string("の値にシフトJISで表せない文字（") + c.Named +
                                  "）があり、表示している値はデータベースの値と異なるため、";
        const struct {
            std::string Sql;
            std::string Said;
        } cases[] = {
            {"select code, n from " + Table + "_k",
             "更新する行を特定できません。列 'code' " + lacks + "キーの値で行を探せません。何も書き込んでいません。"},
            {"select name, n from " + Table + "_j",
             "更新する行を特定できません。列 'name' " + lacks + "読み込んだ値で行を探せません（主キーのない表です）。何も書き込んでいません。"},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.Sql);
            auto r = Query(k.Sql);
            ASSERT_TRUE(r->CanModify());
            // said when the edit of any cell of the record begins, and when it is posted
            EXPECT_EQ(r->CellReadOnlyMessage(0, r->Fields(1)), k.Said);
            r->Edit();
            r->Fields(1).SetAsInteger(2);
            try {
                r->Post();
                FAIL() << "posted";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message, k.Said);
            }
            EXPECT_EQ(r->State(), dsEdit);
            r->Cancel();
            try {
                r->Delete();
                FAIL() << "deleted";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.Message.rfind("削除する行を特定できません。", 0), 0u) << e.Message;
            }
        }
        EXPECT_EQ(count(Table + "_k", "n = 1 and code = " + text(c.Code)), "1");
        EXPECT_EQ(count(Table + "_j", "n = 1 and name = " + text(c.Code)), "1");
    }
}

TEST_P(OdbcEditTest, AnotherSessionsChangeIsNeverWrittenOver) {
    const bool pg = GetParam() == Db::PostgreSQL;
    Exec("create table " + Table + " (id integer primary key, bal numeric(12,2), r double precision, d date, t time, "
         "ts timestamp, b boolean, s varchar(20), i integer" + (pg ? ", m money" : "") + ")");
    const std::string row = std::string("(1, 100.00, 0.1, '2021-01-01', '10:00:00', '2021-01-01 00:00:00', ") +
                            (pg ? "true, 'x', 1, 5)" : "1, 'x', 1)");
    struct TCase {
        const char* Column;
        std::string Theirs;   // what the other session writes
        const char* Typed;    // what is typed
        std::string Holds;    // a condition the typed value meets once written
    };
    std::vector<TCase> cases = {
        {"bal", "250.00", "210", "bal = 210"},
        {"r", "0.25", "0.5", "r = 0.5"},
        {"d", "'2021-02-01'", "2021/03/01", "d = '2021-03-01'"},
        {"t", "'11:00:00'", "12:00:00", "t = '12:00:00'"},
        {"ts", "'2021-01-01 00:00:00.5'", "2021/01/02 03:04:05", "ts = '2021-01-02 03:04:05'"},
        {"b", pg ? "false" : "0", "False", pg ? "b = false" : "b = 0"},
        {"s", "'y'", "z", "s = 'z'"},
        {"i", "2", "3", "i = 3"},
    };
    if (pg) cases.push_back({"m", "'7'::money", "6", "m = '6'::money"});
    auto other = Other();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Column);
        Exec("delete from " + Table);
        Exec("insert into " + Table + " (id, bal, r, d, t, ts, b, s, i" + (pg ? ", m" : "") + ") values " + row);
        auto q = Query("select * from " + Table);
        odbctest::Exec(*other, "update " + Table + " set " + c.Column + " = " + c.Theirs);
        q->Edit();
        q->FieldByName(c.Column).SetAsString(c.Typed);
        try {
            q->Post();
            FAIL() << "written over";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, std::string("更新する行は、読み込んだ後に変更されています（列 '") + c.Column +
                                     "' の値が読み込んだ値と異なります）。何も書き込んでいません。");
        }
        EXPECT_EQ(Count(Table, c.Column + std::string(" = ") + c.Theirs), "1") << "the other change stays";
        q->Cancel();
        // read again, the same edit goes in
        q = Query("select * from " + Table);
        q->Edit();
        q->FieldByName(c.Column).SetAsString(c.Typed);
        q->Post();
        EXPECT_EQ(Count(Table, c.Holds), "1");
        // a delete after another change to it is refused the same way
        odbctest::Exec(*other, "update " + Table + " set " + c.Column + " = NULL");
        try {
            q->Delete();
            FAIL() << "deleted";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, std::string("削除する行は、読み込んだ後に変更されています（列 '") + c.Column +
                                     "' の値が読み込んだ値と異なります）。何も書き込んでいません。");
        }
        EXPECT_EQ(Count(Table, "id = 1"), "1");
    }

    // without a key, a record is the one holding all its values, numbers included
    Exec("create table " + Table + "_j (a integer, s varchar(10), r double precision)");
    Exec("insert into " + Table + "_j values (1, 'x', 1.5)");
    Exec("insert into " + Table + "_j values (1, 'x', 999.0)");
    auto rows = [&] {
        std::string out;
        for (auto q = Query("select a, s, r from " + Table + "_j order by r"); !q->Eof(); q->Next())
            out += q->Fields(0).AsString() + ":" + q->Fields(1).AsString() + ":" + q->Fields(2).AsString() + "\n";
        return out;
    };
    auto q = Query("select a, s, r from " + Table + "_j order by r");
    q->Edit();
    q->Fields(1).SetAsString("y");
    q->Post();
    EXPECT_EQ(rows(), "1:y:1.5\n1:x:999\n");
    odbctest::Exec(*other, "update " + Table + "_j set r = 2.5 where r = 1.5");
    q->Edit();
    q->Fields(1).SetAsString("z");
    EXPECT_THROW(q->Post(), EDatabaseError);
    q->Cancel();
    q->Last();
    q->Delete();
    EXPECT_EQ(rows(), "1:y:2.5\n");
}

// An empty text is a text: it is written, found and added as itself, never
// as NULL (which PostgreSQL would refuse in a parameter).
TEST_P(OdbcEditTest, AnEmptyTextStaysEmpty) {
    MakeKeyed();
    auto q = Query("select id, name, n from " + Table + " order by id");
    q->Edit();
    q->Fields(1).SetAsString("");
    q->Post();
    EXPECT_EQ(Count(Table, "id = 1 and name = ''"), "1");
    // a record holding it is found, and the text is written over
    q->Edit();
    q->Fields(2).SetAsInteger(12);
    q->Post();
    q->Edit();
    q->Fields(1).SetAsString("いち");
    q->Post();
    EXPECT_EQ(Count(Table, "id = 1 and name = 'いち' and n = 12"), "1");
    q->Append();
    q->Fields(0).SetAsInteger(4);
    q->Fields(1).SetAsString("");
    q->Post();
    EXPECT_EQ(Count(Table, "id = 4 and name = ''"), "1");
    // without a key, the empty text finds its record
    Exec("create table " + Table + "_j (name varchar(20), n integer)");
    Exec("insert into " + Table + "_j values ('', 1)");
    auto j = Query("select name, n from " + Table + "_j");
    j->Edit();
    j->Fields(1).SetAsInteger(2);
    j->Post();
    EXPECT_EQ(Count(Table + "_j", "name = '' and n = 2"), "1");
    j->Delete();
    EXPECT_EQ(Count(Table + "_j", "1 = 1"), "0");
}

// After a change the record shows what the database holds: the key it gave a
// new record (which the next change finds it by), a number in its column's
// form; a date is stored in the form SQLite's own functions write and
// compare. A rowid the result selects tells apart records whose values are
// the same.
TEST_P(OdbcEditTest, ARecordShowsWhatTheDatabaseHoldsAfterItsChange) {
    const bool pg = GetParam() == Db::PostgreSQL;
    Exec("create table " + Table + " (id " + (pg ? "serial" : "integer") +
         " primary key, ts timestamp, bal numeric(12,2), s varchar(10))");
    Exec("insert into " + Table + " (ts, bal, s) values ('2021-01-01 00:00:00', 1, 'a')");
    auto q = Query("select * from " + Table + " order by id");
    q->Edit();
    q->FieldByName("ts").SetAsString("2021/01/05 10:30:00");
    q->FieldByName("bal").SetAsString("210.5");
    q->Post();
    EXPECT_EQ(Count(Table, "ts = '2021-01-05 10:30:00'"), "1");
    EXPECT_EQ(q->FieldByName("ts").AsString(), "2021/01/05 10:30:00");
    EXPECT_EQ(q->FieldByName("bal").AsString(), pg ? "210.50" : "210.5");
    // a new record whose key is left to the database
    q->Append();
    q->FieldByName("s").SetAsString("new");
    q->Post();
    EXPECT_EQ(q->FieldByName("id").AsString(), "2");
    TVariant v;
    ASSERT_TRUE(q->ReadRowValue(1, q->FieldByName("id"), v));
    EXPECT_EQ(v.AsInteger(), 2);
    q->Edit();
    q->FieldByName("s").SetAsString("newer");
    q->Post();
    EXPECT_EQ(Count(Table, "id = 2 and s = 'newer'"), "1");
    if (pg) {
        Exec("create table " + Table + "_i (id integer generated always as identity primary key, s varchar(10))");
        auto i = Query("select * from " + Table + "_i");
        i->Append();
        i->FieldByName("s").SetAsString("x");
        i->Post();
        EXPECT_EQ(i->FieldByName("id").AsString(), "1");
        i->Edit();
        i->FieldByName("s").SetAsString("y");
        i->Post();
        EXPECT_EQ(Count(Table + "_i", "id = 1 and s = 'y'"), "1");
        return;
    }
    // SQLite: two records alike but for their rowid
    Exec("create table " + Table + "_j (a integer, s varchar(10))");
    Exec("insert into " + Table + "_j values (1, 'x')");
    Exec("insert into " + Table + "_j values (1, 'x')");
    auto j = Query("select rowid, * from " + Table + "_j order by rowid");
    EXPECT_EQ(j->FieldReadOnlyMessage(j->Fields(0)), "フィールド 'rowid' は行の番号（rowid）のため変更できません");
    j->Last();
    j->Edit();
    j->FieldByName("s").SetAsString("y");
    j->Post();
    EXPECT_EQ(Count(Table + "_j", "rowid = 2 and s = 'y'"), "1");
    EXPECT_EQ(Count(Table + "_j", "rowid = 1 and s = 'x'"), "1");
    j->First();
    j->Delete();
    EXPECT_EQ(Count(Table + "_j", "1 = 1"), "1");
}

TEST_P(OdbcEditTest, ResultsThatAreNotOneTablesColumnsCannotBeChanged) {
    MakeKeyed();
    Exec("create table " + Table + "_j (id integer, note varchar(10))");
    Exec("insert into " + Table + "_j values (1, 'x')");
    // refused with the reason in words
    const struct {
        std::string Sql;
        const char* Why;
    } cases[] = {
        {"select a.id, b.note from " + Table + " a join " + Table + "_j b on a.id = b.id",
         "結果に複数の表の列があります（結合した結果です）。"},
        {"select count(*) from " + Table, "結果の列はどれも表の列ではありません（式や定数の列です）。"},
    };
    for (const auto& c : cases) {
        auto q = Query(c.Sql);
        EXPECT_FALSE(q->CanModify()) << c.Sql;
        const std::string expected = std::string("読み取り専用のデータセットは変更できません\r\n") + c.Why;
        EXPECT_EQ(q->ReadOnlyMessage(), expected);
        try {
            q->Edit();
            FAIL() << c.Sql;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, expected);
        }
    }
    // a computed column beside the table's own: the table's columns can be changed, it cannot
    auto q = Query("select id, name, n * 2 as twice from " + Table + " order by id");
    ASSERT_TRUE(q->CanModify());
    q->Edit();
    EXPECT_THROW(q->Fields(2).SetAsString("1"), EDatabaseError);
    q->Fields(1).SetAsString("x");
    q->Post();
    EXPECT_EQ(Rows(Table), "1:x:10\n2:に:-\n3:さん:30\n");
}

}  // namespace

// The text of a value read where the result keeps it: the same text as
// GetFieldText, no copy while browsing, NULL answered as no text, and the
// edited value (not the stored one) while a record is being edited.
TEST_P(OdbcEditTest, TextViewsAreTheFieldTextsWithoutACopy) {
    MakeKeyed();
    auto q = Query("select id, name, n from " + Table + " order by id");
    ASSERT_TRUE(q->CanModify()) << "no table traced";
    for (; !q->Eof(); q->Next()) {
        for (int c = 0; c < 3; ++c) {
            std::string text, scratch;
            std::string_view view;
            const bool has = q->GetFieldText(q->Fields(c), text);
            EXPECT_EQ(q->GetFieldTextView(q->Fields(c), view, scratch), has) << c;
            EXPECT_EQ(std::string(view), text) << c;
            EXPECT_EQ(has, !q->Fields(c).IsNull()) << c;
            if (has) {
                EXPECT_TRUE(scratch.empty()) << "copied: " << c;
            }
        }
    }
    q->SetRecNo(2);
    q->Edit();
    q->Fields(1).SetAsString("編集中");
    std::string scratch;
    std::string_view view;
    EXPECT_TRUE(q->GetFieldTextView(q->Fields(1), view, scratch));
    EXPECT_EQ(view, "編集中");
    q->Cancel();
    EXPECT_TRUE(q->GetFieldTextView(q->Fields(1), view, scratch));
    EXPECT_EQ(view, "に");
}
