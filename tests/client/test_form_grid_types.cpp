// Every column type the grid reads, edited as a person edits a grid: a value
// typed into the cell editor and posted with the button, on a table with a
// key and on one without, on SQLite and PostgreSQL. Each case is checked
// through the database's own shell (psql, sqlite3): exactly that cell of
// exactly that row changed, to exactly the typed value in the column's
// class, and nothing else; the same value typed again writes nothing; a
// value the column refuses is refused with a reason and writes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>

#include "CP932.h"
#include "CP932Qt.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "QtTestApp.h"
#include "StringList.h"
#include "TestUtil.h"
#include "U_ADODriver.h"
#include "U_Form_Grid.h"
#include "GridKeysUtil.h"

namespace {

using namespace gridkeys;

using dbtest::Db;
using Lines = std::vector<std::string>;

QString Q(const std::string& cp932) { return cp932::ToQString(cp932); }

// One edit of the matrix: the column, the text typed into its cell of the
// first row, what the database's shell then shows of it, and what the grid
// shows after the post. Refused: the first words of the reason said under
// the grid (empty: the value is written).
struct TCase {
    const char* Column;
    const char* Typed;
    const char* Held;
    const char* Shown;
    const char* Refused = "";
};

struct GridTypesTest : ::testing::TestWithParam<Db>, testutil::WithApp {
    std::string ConnString, Table, SqlitePath;
    TADODriver Driver;

    bool Pg() const { return GetParam() == Db::PostgreSQL; }

    void SetUp() override {
        if (Pg()) DBTEST_REQUIRE_PG();
        const std::string folder = testutil::TempFolder("gridtypes");
        const std::string udl = folder + "types.udl";
        ConnString = dbtest::ConnFor(GetParam(), "gridtypes");
        if (!Pg()) SqlitePath = ConnString.substr(ConnString.find("Database=") + 9);
        ASSERT_TRUE(fs932::WriteFileAtomic(udl, dbtest::UdlBytes(ConnString)));
        Driver.Connect("UDL:" + udl);
        Table = dbtest::UniqueName("types");
        // the server shows time stamps with a zone in the zone of a person in New York
        if (Pg()) Run("SET TIME ZONE 'America/New_York'");
    }
    void TearDown() override {
        for (const std::string& t : Dropped) {
            try {
                Run("DROP TABLE " + t);
            } catch (...) {
            }
        }
        if (Pg()) {
            try {
                Run("DROP TYPE IF EXISTS " + Table + "_mood");
                Run("DROP DOMAIN IF EXISTS " + Table + "_pos");
            } catch (...) {
            }
        }
    }
    std::vector<std::string> Dropped;

    void Run(const std::string& sql) { gridkeys::Run(Driver, sql); }
    std::unique_ptr<TDataSet> Query(const std::string& sql) { return gridkeys::Query(Driver, sql); }
    // What the database's own shell prints for a query (rows of "|"-separated values).
    std::string Peer(const std::string& sql) const {
        std::string cmd;
        if (Pg())
            cmd = "PGTZ=America/New_York psql -X -q -At -h 127.0.0.1 -p " + std::string(std::getenv("ZINTAVOR_PG_PORT")) +
                  " -U zintavor -d zintavor -c \"" + sql + "\" 2>&1";
        else
            cmd = "sqlite3 '" + SqlitePath + "' \"" + sql + "\" 2>&1";
        std::string out;
        if (FILE* p = popen(cp932::ToUtf8(cmd).c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return cp932::FromUtf8(out);
    }
    // Every row of a table as the shell shows it, by id; on SQLite each value with its storage class.
    std::string Dump(const std::string& table, const std::vector<std::string>& columns) const {
        std::string list = "id";
        for (const std::string& c : columns)
            list += Pg() ? ", " + c + "::text"
                         : ", typeof(" + c + ")||':'||CASE typeof(" + c + ") WHEN 'real' THEN printf('%!.17g', " + c +
                               ") ELSE quote(" + c + ") END";
        return Peer("SELECT " + list + " FROM " + table + " ORDER BY id");
    }
    // The cells of each row of a dump.
    static std::vector<Lines> Cells(const std::string& dump) {
        std::vector<Lines> rows;
        for (const std::string& r : TStringList(dump).Items) {
            if (r.empty()) continue;
            rows.emplace_back();
            size_t from = 0;
            for (;;) {
                const size_t bar = r.find('|', from);
                rows.back().push_back(r.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
                if (bar == std::string::npos) break;
                from = bar + 1;
            }
        }
        return rows;
    }
    std::unique_ptr<TForm_Grid> Open(const std::string& sql) {
        auto g = std::make_unique<TForm_Grid>(nullptr, Query(sql));
        g->FlashSleep = [](int) {};
        return gridkeys::Show(std::move(g), 1000);
    }
    static void ClickCell(TForm_Grid& g, int row, int col) {
        g.DBGrid1->scrollTo(g.Model()->index(row, col));
        const QPoint at = g.DBGrid1->visualRect(g.Model()->index(row, col)).center();
        QTest::mouseClick(g.DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }
    static std::string Cell(TForm_Grid& g, int row, int col) {
        QVariant v = g.Model()->data(g.Model()->index(row, col));
        return v.isValid() ? cp932::FromQString(v.toString()) : std::string("<NULL>");
    }
    static std::string LastError(TForm_Grid& g) {
        Lines l = TStringList(g.KZNEditor1->Lines().GetText()).Items;
        while (!l.empty() && l.back().empty()) l.pop_back();
        std::string all;
        for (const std::string& s : l) all += s + "\n";
        return all;
    }
    static int ColumnOf(TForm_Grid& g, const std::string& name) {
        for (int c = 0; c < g.Model()->columnCount(); ++c)
            if (cp932::FromQString(g.Model()->headerData(c, Qt::Horizontal).toString()) == name) return c;
        return -1;
    }
    // F2 on the cell of row 0, the text typed over what it shows, Return and
    // the Post button; the editor (if the value stayed there) and the
    // record's changes dropped when it was refused.
    static void TypeAndPost(TForm_Grid& g, int col, const std::string& typed, int row = 0) {
        g.KZNEditor1->Lines().Clear();
        ClickCell(g, row, col);
        Key(g.DBGrid1, Qt::Key_F2);
        QLineEdit* e = CellEditor(g);
        if (!e) return;   // the cell was refused when its edit began
        e->selectAll();
        Type(e, Q(typed));
        Key(e, Qt::Key_Return);
        if (QLineEdit* still = CellEditor(g)) Key(still, Qt::Key_Escape);
        if (g.Action_Post->isEnabled()) Click(g.ToolBar1->widgetForAction(g.Action_Post));
        Settle();
        if (g.DataSet()->State() != dsBrowse) Click(g.ToolBar1->widgetForAction(g.Action_Cancel));
        Settle();
    }

    // Runs the cases on a table of id and the columns (name, type, first
    // value, second row's value), with Key as its primary key (none: without a key).
    void RunMatrix(const std::vector<std::vector<std::string>>& columns, const std::vector<TCase>& cases, const std::string& Key) {
        const bool keyed = !Key.empty();
        const std::string table = Table + "_" + std::to_string(Dropped.size());
        std::string create = "CREATE TABLE " + table + " (id INTEGER";
        std::string first = "1", second = "2";
        std::vector<std::string> names;
        for (const auto& c : columns) {
            create += ", " + c[0] + " " + c[1];
            first += ", " + c[2];
            second += ", " + c[3];
            names.push_back(c[0]);
        }
        Run(create + (keyed ? ", PRIMARY KEY (" + Key + "))" : ")"));
        Dropped.push_back(table);
        Run("INSERT INTO " + table + " VALUES (" + first + ")");
        Run("INSERT INTO " + table + " VALUES (" + second + ")");
        auto g = Open("SELECT * FROM " + table + " ORDER BY id");
        Click(g->ToolBar1->widgetForAction(g->Action_UpdateTggle));
        ASSERT_FALSE(g->GridReadOnly());
        std::string last = Dump(table, names);   // the table as the last case left it
        for (const TCase& k : cases) {
            SCOPED_TRACE(std::string(keyed ? "key " + Key + ": " : "keyless: ") + k.Column + " <- " + k.Typed);
            const int col = ColumnOf(*g, k.Column);
            ASSERT_GE(col, 0);
            const size_t at = static_cast<size_t>(std::find(names.begin(), names.end(), k.Column) - names.begin()) + 1;
            const std::string before = last;
            TypeAndPost(*g, col, k.Typed);
            const std::string after = last = Dump(table, names);
            if (*k.Refused) {
                EXPECT_EQ(after, before) << "nothing is written";
                EXPECT_NE(LastError(*g).find(k.Refused), std::string::npos) << LastError(*g);
                continue;
            }
            EXPECT_EQ(LastError(*g), "");
            // the first row's cell holds the typed value; no other cell of any row changed
            std::vector<Lines> was = Cells(before), is = Cells(after);
            ASSERT_EQ(is.size(), 2u) << after;
            ASSERT_EQ(was.size(), 2u) << before;
            EXPECT_EQ(is[0][at], k.Held);
            is[0][at] = was[0][at];
            EXPECT_EQ(is, was);
            EXPECT_EQ(Cell(*g, 0, col), k.Shown) << "the grid shows what the row holds";
            // the same text again is no change
            TypeAndPost(*g, col, k.Shown);
            EXPECT_EQ(LastError(*g), "");
            last = Dump(table, names);
            EXPECT_EQ(last, after);
        }
        g.reset();
    }
};

INSTANTIATE_TEST_SUITE_P(Both, GridTypesTest, ::testing::Values(Db::SQLite, Db::PostgreSQL), dbtest::DbName);

TEST_P(GridTypesTest, EveryTypeTakesWhatIsTypedExactlyAndRefusesWhatItCannotHold) {
    std::vector<std::vector<std::string>> columns;
    std::vector<TCase> cases;
    if (Pg()) {
        Run("CREATE TYPE " + Table + "_mood AS ENUM ('sad', 'ok', 'happy')");
        Run("CREATE DOMAIN " + Table + "_pos AS integer CHECK (VALUE > 0)");
        columns = {
            {"i2", "smallint", "7", "7"},
            {"i4", "integer", "7", "7"},
            {"i8", "bigint", "7", "7"},
            {"n", "numeric", "1.5", "1.5"},
            {"n30", "numeric(30,10)", "1", "1"},
            {"f8", "float8", "0.5", "0.5"},
            {"f4", "real", "0.5", "0.5"},
            {"m", "money", "1", "1"},
            {"t", "text", "'a'", "'a'"},
            {"c5", "char(5)", "'a'", "'a'"},
            {"vc", "varchar(10)", "'a'", "'a'"},
            {"bo", "boolean", "true", "true"},
            {"d", "date", "'2024-01-01'", "'2024-01-01'"},
            {"tm", "time", "'10:00'", "'10:00'"},
            {"ts", "timestamp", "'2024-01-01 10:00'", "'2024-01-01 10:00'"},
            {"tz", "timestamptz", "'2024-01-01 10:00-05'", "'2024-01-01 10:00-05'"},
            {"ttz", "timetz", "'10:00+09'", "'10:00+09'"},
            {"iv", "interval", "'1 day'", "'1 day'"},
            {"u", "uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
            {"j", "json", "'{}'", "'{}'"},
            {"jb", "jsonb", "'{}'", "'{}'"},
            {"x", "xml", "'<a/>'", "'<a/>'"},
            {"ip", "inet", "'10.0.0.1'", "'10.0.0.1'"},
            {"cn", "cidr", "'10.0.0.0/8'", "'10.0.0.0/8'"},
            {"ar", "integer[]", "'{1}'", "'{1}'"},
            {"en", Table + "_mood", "'sad'", "'sad'"},
            {"dm", Table + "_pos", "1", "1"},
            {"pt", "point", "'(1,2)'", "'(1,2)'"},
            {"tv", "tsvector", "'a'", "'a'"},
            {"by", "bytea", "'\\x01'", "'\\x01'"},
        };
        cases = {
            {"i2", "-32768", "-32768", "-32768"},
            {"i2", "40000", "", "", "行を更新できませんでした。"},
            {"i4", "2147483647", "2147483647", "2147483647"},
            {"i4", "1x9", "", "", "'1x9' は有効な整数値ではありません"},
            {"i8", "-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
            {"n", "12345678901234567.123456789", "12345678901234567.123456789", "12345678901234567.123456789"},
            {"n", "0.1", "0.1", "0.1"},
            {"n", "abc", "", "", "'abc' は有効な浮動小数点数値ではありません"},
            {"n30", "1234567890123456789.5", "1234567890123456789.5000000000", "1234567890123456789.5000000000"},
            {"f8", "0.30000000000000004", "0.30000000000000004", "0.3"},
            {"f8", "123456789.123456789", "123456789.12345679", "123456789.123457"},
            {"f4", "0.1", "0.1", "0.1"},
            {"m", "12.50", "$12.50", "$12.50"},
            {"m", "$1,234.25", "$1,234.25", "$1,234.25"},
            {"m", "x", "", "", "'x' は有効な浮動小数点数値ではありません"},
            {"t", "日本語のテキスト", "日本語のテキスト", "日本語のテキスト"},
            {"c5", "ab", "ab", "ab   "},
            {"vc", "abcdefghij", "abcdefghij", "abcdefghij"},
            {"vc", "abcdefghijk", "", "", "行を更新できませんでした。"},
            // the driver gives a Boolean as the text 1 or 0, which the server reads back
            {"bo", "False", "false", "0"},
            {"bo", "1", "true", "1"},
            {"bo", "maybe", "", "", "行を更新できませんでした。"},
            {"d", "2024/02/29", "2024-02-29", "2024/02/29"},
            {"d", "2023/02/29", "", "", "'2023/02/29' は有効な日付および時刻ではありません"},
            {"tm", "23:59:58", "23:59:58", "23:59:58"},
            {"ts", "2024/01/05 10:30:00.5", "2024-01-05 10:30:00.5", "2024/01/05 10:30:00.5"},
            {"tz", "2024/07/01 12:00:00", "2024-07-01 12:00:00-04", "2024/07/01 12:00:00"},
            {"ttz", "01:30:00+05:30", "01:30:00+05:30", "01:30:00+05:30"},
            {"iv", "1 day 02:00:00", "1 day 02:00:00", "1 day 02:00:00"},
            // the driver gives a uuid in capitals
            {"u", "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12", "b0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12",
             "B0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A12"},
            {"u", "zz", "", "", "行を更新できませんでした。"},
            {"j", "{\"a\": [1, 2.50]}", "{\"a\": [1, 2.50]}", "{\"a\": [1, 2.50]}"},
            {"j", "{", "", "", "行を更新できませんでした。"},
            {"jb", "{\"b\":2}", "{\"b\": 2}", "{\"b\": 2}"},
            {"x", "<a>1</a>", "<a>1</a>", "<a>1</a>"},
            {"ip", "192.168.0.1/24", "192.168.0.1/24", "192.168.0.1/24"},
            {"cn", "10.1.0.0/16", "10.1.0.0/16", "10.1.0.0/16"},
            {"ar", "{1,2,3}", "{1,2,3}", "{1,2,3}"},
            {"en", "happy", "happy", "happy"},
            {"en", "angry", "", "", "行を更新できませんでした。"},
            {"dm", "5", "5", "5"},
            {"dm", "-1", "", "", "行を更新できませんでした。"},
            {"pt", "(1.5,2)", "(1.5,2)", "(1.5,2)"},
            {"tv", "'a' 'b'", "'a' 'b'", "'a' 'b'"},
            {"by", "02", "", "", "フィールド 'by' はバイナリ値のため、グリッドでは変更できません"},
        };
    } else {
        columns = {
            {"ii", "INTEGER", "1", "1"},
            {"it", "INTEGER", "'abc'", "'abc'"},
            {"rr", "REAL", "1.5", "1.5"},
            {"ni", "NUMERIC", "1", "1"},
            {"nr", "NUMERIC", "1.5", "1.5"},
            {"n20", "NUMERIC(20)", "1", "1"},
            {"dc", "DECIMAL(10,2)", "1.5", "1.5"},
            {"tt", "TEXT", "'a'", "'a'"},
            {"tn", "TEXT", "5", "5"},
            {"br", "BLOB", "3.5", "3.5"},
            {"bi", "BLOB", "255", "255"},
            {"bt", "BLOB", "'txt'", "'txt'"},
            {"bs", "BLOB", "'3.5'", "'3.5'"},
            {"bb", "BLOB", "x'0102'", "x'0102'"},
            {"dd", "DATETIME", "'1996-07-04'", "'1996-07-04'"},
            {"dt", "DATETIME", "'1996-07-04 10:00:00'", "'1996-07-04 10:00:00'"},
            {"dm", "DATETIME", "'1996-07-04 00:00:00'", "'1996-07-04'"},
            {"da", "DATE", "'2021-01-05'", "'2021-01-05'"},
            {"bo", "BOOLEAN", "1", "1"},
            {"vc", "VARCHAR(10)", "'a'", "'a'"},
        };
        cases = {
            {"ii", "9223372036854775807", "integer:9223372036854775807", "9223372036854775807"},
            {"ii", "1x9", "", "", "'1x9' は有効な整数値ではありません"},
            {"it", "7", "integer:7", "7"},
            {"rr", "0.30000000000000004", "real:0.30000000000000004", "0.3"},
            {"rr", "abc", "", "", "'abc' は有効な浮動小数点数値ではありません"},
            {"ni", "9007199254740995", "integer:9007199254740995", "9007199254740995"},
            {"ni", "-9223372036854775807", "integer:-9223372036854775807", "-9223372036854775807"},
            {"ni", "1234567890123456", "integer:1234567890123456", "1234567890123456"},
            {"nr", "0.1", "real:0.10000000000000001", "0.1"},
            {"n20", "12345678901234569", "integer:12345678901234569", "12345678901234569"},
            {"dc", "210.5", "real:210.5", "210.5"},
            {"tt", "日本語", "text:'日本語'", "日本語"},
            {"tn", "6", "text:'6'", "6"},
            {"br", "4.5", "real:4.5", "4.5"},
            {"bi", "256", "integer:256", "256"},
            {"bt", "new", "text:'new'", "new"},
            {"bs", "4.5", "text:'4.5'", "4.5"},
            {"bb", "03", "", "", "フィールド 'bb' の値はバイナリ値のため、グリッドでは変更できません"},
            {"dd", "1996/07/05", "text:'1996-07-05'", "1996/07/05 00:00:00"},
            {"dd", "1996/13/05", "", "", "'1996/13/05' は有効な日付および時刻ではありません"},
            {"dt", "1996/07/05 11:00:00", "text:'1996-07-05 11:00:00'", "1996/07/05 11:00:00"},
            // a date and time at midnight stays so; a date alone gets a time where it was typed
            {"dm", "1996/07/05", "text:'1996-07-05 00:00:00'", "1996/07/05 00:00:00"},
            {"dd", "1996/07/06 12:00:00", "text:'1996-07-06 12:00:00'", "1996/07/06 12:00:00"},
            {"da", "2021/01/06", "text:'2021-01-06'", "2021/01/06"},
            {"bo", "False", "integer:0", "False"},
            {"vc", "abc", "text:'abc'", "abc"},
        };
    }
    for (const char* key : {"id", ""}) RunMatrix(columns, cases, key);
}

// Every type a key is made of, as one key: the record is found by each of
// its values as the database holds it (a real with the digits it does not
// show, a date held without a time), and each of them can be changed.
TEST_P(GridTypesTest, ARecordIsFoundByEveryKindOfKeyAsTheDatabaseHoldsIt) {
    std::vector<std::vector<std::string>> columns;
    std::vector<TCase> cases;
    std::string key;
    if (Pg()) {
        columns = {
            {"kn", "numeric", "12345678901234567.123456789", "12345678901234567.123456789"},
            // the second row's real is shown alike (0.3): only the digits not shown tell them apart
            {"kf", "float8", "0.30000000000000004", "0.3"},
            {"kr", "real", "0.1", "0.1"},
            {"kt", "text", "'あ'", "'あ'"},
            {"kd", "date", "'2024-01-05'", "'2024-01-05'"},
            {"ktz", "timestamptz", "'2024-01-01 10:00-05'", "'2024-01-01 10:00-05'"},
            {"ku", "uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
            {"km", "money", "12.5", "12.5"},
            {"kb", "boolean", "true", "true"},
            {"note", "text", "'-'", "'-'"},
        };
        key = "kn, kf, kr, kt, kd, ktz, ku, km, kb";
        cases = {
            {"note", "一行目", "一行目", "一行目"},
            {"kf", "0.25", "0.25", "0.25"},
            {"note", "二度目", "二度目", "二度目"},
            {"kn", "1.50", "1.50", "1.50"},
            {"kr", "0.2", "0.2", "0.2"},
            {"kt", "い", "い", "い"},
            {"kd", "2024/01/06", "2024-01-06", "2024/01/06"},
            {"ktz", "2024/07/01 12:00:00", "2024-07-01 12:00:00-04", "2024/07/01 12:00:00"},
            {"km", "13.25", "$13.25", "$13.25"},
            {"kb", "0", "false", "0"},
            {"note", "三度目", "三度目", "三度目"},
        };
    } else {
        columns = {
            {"ki", "INTEGER", "1", "1"},
            {"kr", "REAL", "0.30000000000000004", "0.5"},
            {"kn", "NUMERIC", "9007199254740993", "9007199254740993"},
            {"kt", "TEXT", "'あ'", "'あ'"},
            {"kd", "DATETIME", "'1996-07-04'", "'1996-07-04'"},
            {"note", "TEXT", "'-'", "'-'"},
        };
        key = "ki, kr, kn, kt, kd";
        cases = {
            {"note", "一行目", "text:'一行目'", "一行目"},
            {"kr", "0.25", "real:0.25", "0.25"},
            {"kn", "9007199254740995", "integer:9007199254740995", "9007199254740995"},
            {"kd", "1996/07/05", "text:'1996-07-05'", "1996/07/05 00:00:00"},
            {"note", "二度目", "text:'二度目'", "二度目"},
            {"kt", "い", "text:'い'", "い"},
            {"note", "三度目", "text:'三度目'", "三度目"},
        };
    }
    RunMatrix(columns, cases, key);
}

}  // namespace

namespace {

// The hour a clock goes back shows two instants alike: a change by such a
// key is refused, naming the key, and writes nothing; an hour shown once
// finds its own record.
// (SQLite keeps no time zones.)
struct GridZonesTest : GridTypesTest {};
INSTANTIATE_TEST_SUITE_P(PostgreSQL, GridZonesTest, ::testing::Values(Db::PostgreSQL), dbtest::DbName);

TEST_P(GridZonesTest, ATimeStampWithAZoneShownAlikeForTwoInstantsFindsNoRecord) {
    const std::string t = Table + "_ev";
    Run("CREATE TABLE " + t + " (id integer, ts timestamptz PRIMARY KEY, note text)");
    Dropped.push_back(t);
    Run("INSERT INTO " + t + " VALUES (1, '2024-11-03 05:30+00', 'a'), (2, '2024-11-03 06:30+00', 'b'), "
        "(3, '2024-11-03 08:30+00', 'c')");
    auto g = Open("SELECT * FROM " + t + " ORDER BY id");
    EXPECT_EQ(Cell(*g, 0, 1), "2024/11/03 01:30:00");
    EXPECT_EQ(Cell(*g, 1, 1), "2024/11/03 01:30:00");
    Click(g->ToolBar1->widgetForAction(g->Action_UpdateTggle));
    const std::string before = Peer("SELECT id, ts, note FROM " + t + " ORDER BY id");
    TypeAndPost(*g, 2, "x");
    EXPECT_EQ(LastError(*g), "更新する行を一つに特定できません。キーの列 'ts' の表示している値にあたる行が 2 行あります"
                             "（表示では区別できない値です）。何も書き込んでいません。\n");
    EXPECT_EQ(Peer("SELECT id, ts, note FROM " + t + " ORDER BY id"), before);
    // 03:30 New York time is shown once
    TypeAndPost(*g, 2, "y", 2);
    EXPECT_EQ(LastError(*g), "");
    EXPECT_EQ(Peer("SELECT id, ts, note FROM " + t + " ORDER BY id"),
              "1|2024-11-03 01:30:00-04|a\n2|2024-11-03 01:30:00-05|b\n3|2024-11-03 03:30:00-05|y\n");
}

// The grid's own rows after edits of results that repeat a column, and
// long integers of a SQLite NUMERIC column shown with every digit.
TEST_P(GridTypesTest, EveryCellOfAnEditedRecordShowsWhatTheRowHolds) {
    const std::string t = Table + "_art";
    Run("CREATE TABLE " + t + " (id INTEGER PRIMARY KEY, name VARCHAR(20), n NUMERIC)");
    Dropped.push_back(t);
    Run("INSERT INTO " + t + " VALUES (1, 'Rock', 1234567890123456)");
    Run("INSERT INTO " + t + " VALUES (2, 'Jazz', -1000000000000001)");
    auto g = Open("SELECT id, name, name AS name_1, n, n AS n_again FROM " + t + " ORDER BY id");
    EXPECT_EQ(Cell(*g, 0, 3), "1234567890123456");
    EXPECT_EQ(Cell(*g, 1, 3), "-1000000000000001");
    Click(g->ToolBar1->widgetForAction(g->Action_UpdateTggle));
    TypeAndPost(*g, 1, "Rock-d");
    EXPECT_EQ(LastError(*g), "");
    EXPECT_EQ(Cell(*g, 0, 1), "Rock-d");
    EXPECT_EQ(Cell(*g, 0, 2), "Rock-d");
    TypeAndPost(*g, 3, "4503599627370497");
    EXPECT_EQ(Cell(*g, 0, 3), "4503599627370497");
    EXPECT_EQ(Cell(*g, 0, 4), "4503599627370497");
    EXPECT_EQ(Peer("SELECT name, n FROM " + t + " ORDER BY id"),
              Pg() ? "Rock-d|4503599627370497\nJazz|-1000000000000001\n" : "Rock-d|4503599627370497\nJazz|-1000000000000001\n");
}

// A record a trigger kept out is refused with the reason, not shown as
// added; the update and delete a trigger skipped are refused alike.
TEST_P(GridTypesTest, AnAddOrChangeATriggerSkippedIsRefusedNotShownAsWritten) {
    const std::string t = Table + "_trg";
    Run("CREATE TABLE " + t + " (id INTEGER, note VARCHAR(20))");
    Dropped.push_back(t);
    Run("INSERT INTO " + t + " VALUES (1, 'keep')");
    if (Pg()) {
        Run("CREATE FUNCTION " + t + "_skip() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN IF NEW.note = 'skip' THEN RETURN NULL; END IF; RETURN NEW; END $$");
        Run("CREATE TRIGGER " + t + "_i BEFORE INSERT OR UPDATE ON " + t + " FOR EACH ROW EXECUTE FUNCTION " + t + "_skip()");
    } else {
        Run("CREATE TRIGGER " + t + "_i BEFORE INSERT ON " + t + " WHEN NEW.note = 'skip' BEGIN SELECT RAISE(IGNORE); END");
        Run("CREATE TRIGGER " + t + "_u BEFORE UPDATE ON " + t + " WHEN NEW.note = 'skip' BEGIN SELECT RAISE(IGNORE); END");
    }
    auto g = Open("SELECT * FROM " + t + " ORDER BY id");
    Click(g->ToolBar1->widgetForAction(g->Action_UpdateTggle));
    // a new record typed after the last one
    ClickCell(*g, 0, 0);
    Key(g->DBGrid1, Qt::Key_Down);
    ASSERT_EQ(g->DataSet()->State(), dsInsert);
    for (const char* cell : {"2", "skip"}) {
        Key(g->DBGrid1, Qt::Key_F2);
        QLineEdit* e = CellEditor(*g);
        ASSERT_NE(e, nullptr);
        for (const QChar ch : Q(cell)) {
            QTest::sendKeyEvent(QTest::Press, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        Key(e, Qt::Key_Tab);
        if (QLineEdit* still = CellEditor(*g)) Key(still, Qt::Key_Escape);
    }
    Click(g->ToolBar1->widgetForAction(g->Action_Post));
    Settle();
    EXPECT_NE(LastError(*g).find(
                  "行は追加されませんでした（データベースが行を書き込みませんでした。トリガーが取りやめた可能性があります）。"),
              std::string::npos)
        << LastError(*g);
    EXPECT_EQ(Peer("SELECT id, note FROM " + t + " ORDER BY id"), "1|keep\n");
    Click(g->ToolBar1->widgetForAction(g->Action_Cancel));
    Settle();
    EXPECT_EQ(g->Model()->rowCount(), 1) << "the grid shows no record the table does not hold";
    TypeAndPost(*g, 1, "skip");
    EXPECT_EQ(LastError(*g), "更新する行は書き込まれませんでした（データベースが変更を行いませんでした。"
                             "トリガーが取りやめた可能性があります）。\n");
    EXPECT_EQ(Peer("SELECT id, note FROM " + t + " ORDER BY id"), "1|keep\n");
    EXPECT_EQ(Cell(*g, 0, 1), "keep");
    if (Pg()) Run("DROP FUNCTION " + t + "_skip() CASCADE");
}

// Keyless records found by every value as held: a text SQLite's driver
// gives as a blob, PostgreSQL's json, xml and point (which have no "=")
// beside reals whose digits are not shown.
TEST_P(GridTypesTest, AKeylessRecordIsFoundByValuesThatHaveNoEqualityOrLookLikeOthers) {
    const std::string t = Table + "_nk";
    Dropped.push_back(t);
    if (Pg()) {
        Run("CREATE TABLE " + t + " (j json, x xml, p point, f float8, r real, note text)");
        Run("INSERT INTO " + t + " VALUES ('{\"a\":1}', '<a/>', '(1,2)', 0.30000000000000004, 0.1, 'a'), "
            "('{\"a\":1}', '<a/>', '(1,2)', 0.3, 0.1, 'b')");
    } else {
        Run("CREATE TABLE " + t + " (x TEXT, note TEXT)");
        Run("INSERT INTO " + t + " VALUES ('X''41''', 'a'), (x'41', 'b')");
    }
    auto g = Open("SELECT * FROM " + t + " ORDER BY note");
    Click(g->ToolBar1->widgetForAction(g->Action_UpdateTggle));
    const int note = ColumnOf(*g, "note");
    TypeAndPost(*g, note, "z");
    EXPECT_EQ(LastError(*g), "");
    EXPECT_EQ(Peer("SELECT note FROM " + t + " ORDER BY note"), "b\nz\n");
    if (Pg()) EXPECT_EQ(Peer("SELECT f FROM " + t + " WHERE note = 'z'"), "0.30000000000000004\n");
    else EXPECT_EQ(Peer("SELECT typeof(x) FROM " + t + " WHERE note = 'z'"), "text\n");
}

// A table of another database (SQLite's attached one) or schema
// (PostgreSQL's), named with it, is changed like one of main; the table of
// the same name in main stays as it is.
TEST_P(GridTypesTest, ATableOfAnAttachedDatabaseOrAnotherSchemaIsEditable) {
    const std::string other = testutil::TempFolder("gridtypes-attached") + dbtest::UniqueName("other") + ".sqlite";
    const std::string schema = Pg() ? Table + "_o" : std::string("o");
    if (Pg()) Run("CREATE SCHEMA " + schema);
    else Run("ATTACH DATABASE '" + other + "' AS o");
    const std::string t = Table + "_t";
    Run("CREATE TABLE " + schema + "." + t + " (id INTEGER PRIMARY KEY, note TEXT)");
    Run("CREATE TABLE " + t + " (id INTEGER PRIMARY KEY, note TEXT)");
    Dropped.push_back(t);
    Run("INSERT INTO " + schema + "." + t + " VALUES (1, 'a')");
    Run("INSERT INTO " + t + " VALUES (1, 'main')");
    auto g = Open("SELECT * FROM " + schema + "." + t);
    EXPECT_TRUE(g->DataSet()->CanModify());
    Click(g->ToolBar1->widgetForAction(g->Action_UpdateTggle));
    TypeAndPost(*g, 1, "別DB");
    EXPECT_EQ(LastError(*g), "");
    EXPECT_EQ(Cell(*g, 0, 1), "別DB");
    const std::string attach = Pg() ? std::string() : "ATTACH '" + other + "' AS o; ";
    EXPECT_EQ(Peer(attach + "SELECT note FROM " + schema + "." + t + "; SELECT note FROM " + t), "別DB\nmain\n");
    g.reset();
    if (Pg()) Run("DROP SCHEMA " + schema + " CASCADE");
    else Run("DETACH DATABASE o");
}

}  // namespace
