// The ADO driver against SQLite and PostgreSQL: messages, commands,
// transactions, file parameters, UDL files and the plugged-in store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "AdoTestUtil.h"
#include "DataSet.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "OdbcConnectString.h"
#include "OdbcQuery.h"
#include "CP932.h"
#include "SysUtils.h"
#include "U_ADODriver.h"
#include "U_ADOSQLParamParser.h"

namespace {

using adotest::FakeCommand;
using dbtest::Db;

// Gives the driver a current folder; relative UDL names are resolved against it, as the error for
// "UDL:nothing.udl" showing Folder + "nothing.udl" bears out.
class ClientFolder : public TDriverInterfaceProp {
public:
    void GetCurrentFolder(std::string& f) override { f = Folder; }
    // File names are appended to it directly (Folder + "a.bin"), so the tests rely on it ending
    // with a separator.
    std::string Folder;
};

// A saved-connections store over a map, shared by the stores the driver opens.
struct StoreData {
    // A vector, not a map: the order is kept and duplicate names are allowed; the lookups below
    // keep the last node that matches.
    std::vector<std::pair<std::string, std::string>> Nodes;   // name, connection string
    // Holds the name as stored, not as asked: SelectNode writes the node's own spelling, so " MAIN
    // " selects "Main".
    std::string Selected;
    std::string Trees;
    // Counts SaveToFile calls; a successful connect by name is expected to save exactly once.
    int Saves = 0;
};
// Each store the factory makes refers to the same StoreData, so a node changed or selected by the
// test between commands is seen by the next store the driver opens.
class FakeStore : public IConnectionStore {
public:
    explicit FakeStore(StoreData& d) : D(d) {}
    int GetCount() override { return static_cast<int>(D.Nodes.size()); }
    void GetSelectedName(std::string& n) override { n = D.Selected; }
    // Clears the output first, so an unknown name yields an empty string; names compare trimmed
    // and with SameText, so " MAIN " finds "Main".
    void GetConnectString(const std::string& name, std::string& s) override {
        s.clear();
        for (auto& [n, c] : D.Nodes)
            if (sys::SameText(sys::Trim(n), sys::Trim(name))) s = c;
    }
    // Quotes the name as asked and appends Trees: for "MAIN" and Trees "\"Tables\"" it gives
    // "\"MAIN\",\"Tables\"".
    void GetObjectTreeNames(const std::string& name, std::string& s) override { s = "\"" + name + "\"," + D.Trees; }
    // An unknown name leaves Selected as it was.
    void SelectNode(const std::string& name) override {
        for (auto& [n, c] : D.Nodes)
            if (sys::SameText(sys::Trim(n), sys::Trim(name))) D.Selected = n;
    }
    // Nothing is written; the call is only counted.
    void SaveToFile() override { ++D.Saves; }
    // A reference: the StoreData must outlive every store made from it.
    StoreData& D;
};

using dbtest::UdlBytes;

// "text (12ms)" -> "text"; fails when the suffix is missing.
std::string WithoutTime(const std::string& msg) {
    // Takes the last " (" so a message with parentheses of its own still finds the time. For
    // "結果:1件 (12ms)" open points at " (", the digits are "12", and "結果:1件" comes back.
    size_t open = msg.rfind(" (");
    // The size test demands at least one character between " (" and "ms)": " (1ms)" is six
    // characters, one more than open + 5.
    bool ok = open != std::string::npos && msg.size() > open + 5 && msg.compare(msg.size() - 3, 3, "ms)") == 0;
    // When open is npos, ok is already false, so the loop stops before its wrapped start index is
    // used.
    for (size_t i = open + 2; ok && i < msg.size() - 3; ++i) ok = msg[i] >= '0' && msg[i] <= '9';
    // An unmatched message comes back inside text no expectation equals, so the failure shows the
    // whole message.
    if (!ok) return "(no time in: " + msg + ")";
    // A message that is only " (Nms)" has open at 0 and yields "", which is how the tests check
    // that nothing but the time was said.
    return msg.substr(0, open);
}

// Each test runs once per database and connects anew in SetUp.
class ADODriverTest : public ::testing::TestWithParam<Db> {
protected:
    void SetUp() override {
        // PostgreSQL runs go through DBTEST_REQUIRE_PG before any connection is made.
        if (GetParam() == Db::PostgreSQL) DBTEST_REQUIRE_PG();
        ConnStr = dbtest::ConnFor(GetParam(), "driver");
        Folder.Folder = testutil::TempFolder("driver-files");
        // Set before connecting, so relative UDL names in the commands below resolve against the
        // temporary folder.
        Driver.SetClientProp(Folder);
        Driver.ConnectByConnectionString(ConnStr, "test");
        // A fresh table name per test keeps runs on the same database apart.
        Table = dbtest::UniqueName("d");
    }
    // Tests that disconnect leave nothing to drop; a failing drop is swallowed because several
    // tests never create the table.
    void TearDown() override {
        if (!Driver.IsConnected()) return;
        try {
            Run("drop table " + Table, TSQLKind::Other);
        } catch (...) {
        }
    }
    bool Pg() const { return GetParam() == Db::PostgreSQL; }
    // Discards the dataset unless out is given, and strips the time, so each expectation compares
    // only the words.
    std::string Run(const std::string& sql, TSQLKind kind, std::unique_ptr<TDataSet>* out = nullptr) {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        Driver.Execute(nullptr, sql, kind, ds, msg);
        if (out) *out = std::move(ds);
        return WithoutTime(msg);
    }
    // Fails the test if the driver does not claim the command; returns its output lines and copies
    // Succeeded into ok when asked.
    std::vector<std::string> Command(const std::string& name, const std::string& param = "", bool* ok = nullptr) {
        FakeCommand c(name, param);
        bool handled = false;
        Driver.HandleCommand(nullptr, c, handled);
        EXPECT_TRUE(handled);
        if (ok) *ok = c.Succeeded;
        return c.Output.Items;
    }
    // Returns the thrown message; ok and the handled check are only reached when the command
    // throws, and "(no error)" marks one that did not.
    std::string CommandError(const std::string& name, const std::string& param = "", bool* ok = nullptr) {
        FakeCommand c(name, param);
        bool handled = false;
        try {
            Driver.HandleCommand(nullptr, c, handled);
        } catch (const Exception& e) {
            if (ok) *ok = c.Succeeded;
            EXPECT_TRUE(handled);
            return e.Message;
        }
        return "(no error)";
    }
    std::string ConnStr, Table;
    ClientFolder Folder;
    TADODriver Driver;
};

}  // namespace

// Every TEST_P of the fixture runs twice, named by DbName.
INSTANTIATE_TEST_SUITE_P(Both, ADODriverTest, ::testing::Values(Db::SQLite, Db::PostgreSQL), dbtest::DbName);

TEST_P(ADODriverTest, EveryKindGivesItsMessage) {
    EXPECT_EQ(Run("create table " + Table + " (id integer, name varchar(20))", TSQLKind::Other), "実行しました。");
    // Inserts and updates say "件更新" with blanks around the count.
    EXPECT_EQ(Run("insert into " + Table + " values (1, 'a')", TSQLKind::Insert), "結果: 1 件更新");
    // One row is copied because the table held one row, so the count is 1 again.
    EXPECT_EQ(Run("insert into " + Table + " select id + 1, name from " + Table, TSQLKind::Insert), "結果: 1 件更新");
    EXPECT_EQ(Run("update " + Table + " set name = 'b'", TSQLKind::Update), "結果: 2 件更新");
    std::unique_ptr<TDataSet> ds;
    // A query's message counts fetched rows, written without blanks, unlike the update form.
    EXPECT_EQ(Run("select * from " + Table + " order by id", TSQLKind::Query, &ds), "結果:2件");
    ASSERT_TRUE(ds && ds->Active());
    // Field 1 is name; both rows read "b" after the update.
    EXPECT_EQ(ds->Fields(1).AsString(), "b");
    EXPECT_EQ(Run("delete from " + Table + " where id = 2", TSQLKind::Delete), "結果: 1 件更新");
    EXPECT_EQ(Run("delete from " + Table + " where id = 99", TSQLKind::Delete), "結果: 0 件更新");
    // a statement without a result set, given as a query: run once, not open
    EXPECT_EQ(Run("insert into " + Table + " values (5, 'q')", TSQLKind::Query, &ds), "SELECT を実行しました。");
    // A dataset is still handed back, only closed.
    ASSERT_TRUE(ds);
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(Run("select count(*) from " + Table + " where id = 5", TSQLKind::Query, &ds), "結果:1件");
    EXPECT_EQ(ds->Fields(0).AsString(), "1");
    // numeric columns come back as floating-point fields
    EXPECT_EQ(Run("select cast(2.5 as numeric(10,2)) as n", TSQLKind::Other, &ds), "結果:1件");
    EXPECT_EQ(ds->Fields(0).DataType(), ftFloat);
    // An unknown kind leaves only the time in the message, so stripping it gives "".
    EXPECT_EQ(Run("select 1", static_cast<TSQLKind>(9), &ds), "");   // an unknown kind runs nothing
}

TEST_P(ADODriverTest, ErrorsReachTheCallerAndNoDatasetIsLeft) {
    std::unique_ptr<TDataSet> ds;
    // Preloaded so the check below shows the message was overwritten rather than left.
    std::string msg = "old";
    try {
        Driver.Execute(nullptr, "select * from zintavor_missing_table", TSQLKind::Query, ds, msg);
        FAIL();
    } catch (const EOdbcError& e) {
        EXPECT_NE(e.Message.find("zintavor_missing_table"), std::string::npos) << e.Message;
    }
    // The dataset stays null after the failure.
    EXPECT_EQ(ds, nullptr);
    EXPECT_EQ(WithoutTime(msg), "");   // the time is there, and true
    // Once disconnected, the driver refuses with its own EADOError before any ODBC call.
    Driver.Disconnect();
    try {
        Driver.Execute(nullptr, "select 1", TSQLKind::Query, ds, msg);
        FAIL();
    } catch (const EADOError& e) {
        EXPECT_EQ(e.Message, "接続が確立していません。");
    }
}

TEST_P(ADODriverTest, FileMarkersBecomeBinaryParameters) {
    Run("create table " + Table + " (id integer, b " + std::string(Pg() ? "bytea" : "blob") + ")", TSQLKind::Other);
    // The length constructor keeps the leading zero byte that a C string would cut off.
    std::string data("\x00\x01\xFF\x0D\x0A\x5C", 6);
    ASSERT_TRUE(fs932::WriteFileAtomic(Folder.Folder + "a.bin", data));
    ASSERT_TRUE(fs932::WriteFileAtomic(Folder.Folder + "with blank.bin", "xy"));
    EXPECT_EQ(Run("insert into " + Table + " values (1, <?FILE:" + Folder.Folder + "a.bin?>)", TSQLKind::Insert), "結果: 1 件更新");
    // The marker keyword is also accepted in lower case, and a blank in the path is kept.
    EXPECT_EQ(Run("insert into " + Table + " values (2, <?file:" + Folder.Folder + "with blank.bin?>)", TSQLKind::Insert), "結果: 1 件更新");
    std::unique_ptr<TDataSet> ds;
    Run("select b from " + Table + " order by id", TSQLKind::Query, &ds);
    // the bytes as they are (bytea), or as their hex digits (SQLite's column of any value)
    if (Pg()) EXPECT_EQ(testutil::Hex(ds->Fields(0).AsString()), "00 01 FF 0D 0A 5C");
    else EXPECT_EQ(ds->Fields(0).AsString(), "0001FF0D0A5C");
    ds->Next();
    EXPECT_EQ(ds->Fields(0).AsString(), Pg() ? "xy" : "7879");
    // the marker inside a literal stays text; "::" and ":" in the statement are left alone
    EXPECT_EQ(Run("select '<?FILE:/nowhere?>' as t", TSQLKind::Query, &ds), "結果:1件");
    EXPECT_EQ(ds->Fields(0).AsString(), "<?FILE:/nowhere?>");

    // The missing file fails before the statement runs, in the parameter parser.
    const std::string missing = Folder.Folder + "missing.bin";
    const std::string sql = "insert into " + Table + " values (3, <?FILE:" + missing + "?>)";
    try {
        Run(sql, TSQLKind::Insert);
        FAIL();
    } catch (const EADOSQLParamParser& e) {
        // The error's SQL shows the marker replaced by ":" and the path.
        std::string sent = "insert into " + Table + " values (3, :" + missing + ")";
        EXPECT_EQ(e.Message, "ファイル " + missing + " を開けません");
        EXPECT_EQ(e.SQL, sent);
        // ErrorPosition is one-based: in sent the path starts right after ':', so its zero-based
        // index plus one points at it.
        EXPECT_EQ(e.ErrorPosition, static_cast<int32_t>(sent.find(missing)) + 1);
    }
    try {
        // An empty path is rejected as an invalid parameter rather than as a missing file.
        Run("insert into " + Table + " values (4, <?FILE:?>)", TSQLKind::Insert);
        FAIL();
    } catch (const EADOSQLParamParser& e) {
        EXPECT_EQ(e.Message, "パラメータが不正です。");
    }
}

// With a file marker in a statement its parameters are read, and only a
// ":name" of the statement's own text is one: a ':' in an array slice, in a
// dollar-quoted body or in a "::" cast runs as psql runs it.
TEST(ADODriverPgColons, AColonThatIsNoParameterRunsAsWritten) {
    // Uses its own driver instead of the fixture because it needs PostgreSQL syntax only.
    DBTEST_REQUIRE_PG();
    ClientFolder folder;
    folder.Folder = testutil::TempFolder("driver-colons");
    TADODriver driver;
    driver.SetClientProp(folder);
    ASSERT_TRUE(driver.ConnectByConnectionString(dbtest::PgConn(), "test"));
    // Three bytes, so length(b) = 3 proves the marker was bound as a parameter.
    ASSERT_TRUE(fs932::WriteFileAtomic(folder.Folder + "f.bin", "xyz"));
    {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        // A temporary table lives only as long as this connection.
        driver.Execute(nullptr, "CREATE TEMP TABLE colons (a text, b bytea)", TSQLKind::Other, ds, msg);
    }
    const std::string file = "<?FILE:" + folder.Folder + "f.bin?>";
    const struct {
        const char* context;
        std::string select;  // the first column; the file's length is the second
        std::string value;
    } cases[] = {
        {"slice", "(ARRAY[1,2,3])[1:2]", "{1,2}"},
        {"slice without a lower bound", "(ARRAY[1,2,3])[:2]", "{1,2}"},
        {"slice without an upper bound", "(ARRAY[1,2,3])[2:]", "{2,3}"},
        {"nested brackets", "(ARRAY[[1,2],[3,4]])[1:1][2:2]", "{{2}}"},
        {"slice with blanks", "(ARRAY[1,2,3])[ 2 : 3 ]", "{2,3}"},
        {"dollar body", "$$a:b$$", "a:b"},
        {"dollar body with a name after the colon", "$$x :name y$$", "x :name y"},
        {"tagged dollar body", "$tag$p:q $$ r:s$tag$", "p:q $$ r:s"},
        {"cast", "'7'::int + 1", "8"},
        {"cast to an array", "'{1,2}'::int[]", "{1,2}"},
        {"cast of a slice", "((ARRAY[1,2,3])[2:3])::text", "{2,3}"},
        {"Japanese text and a colon", "$$表：ソ:Ⅸ$$", "表：ソ:Ⅸ"},
    };
    // Each case empties the table, inserts the expression as text with the file, and reads both
    // back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        try {
            driver.Execute(nullptr, "DELETE FROM colons", TSQLKind::Delete, ds, msg);
            // The parentheses and the ::text cast make every case store text, whatever the
            // expression's type.
            driver.Execute(nullptr, "INSERT INTO colons VALUES ((" + c.select + ")::text, " + file + ")", TSQLKind::Insert,
                           ds, msg);
            driver.Execute(nullptr, "SELECT a, length(b) AS n FROM colons", TSQLKind::Query, ds, msg);
        } catch (const Exception& e) {
            ADD_FAILURE() << cp932::ToUtf8(e.Message);
            continue;
        }
        ASSERT_TRUE(ds);
        EXPECT_EQ(ds->Fields(0).AsString(), c.value);
        EXPECT_EQ(ds->Fields(1).AsString(), "3");  // the marker is still a parameter
    }
}

TEST_P(ADODriverTest, JapaneseTextBothWays) {
    Run("create table " + Table + " (s varchar(40))", TSQLKind::Other);
    Run("insert into " + Table + " values ('日本語のテキスト～')", TSQLKind::Insert);
    std::unique_ptr<TDataSet> ds;
    EXPECT_EQ(Run("select s as 列名 from " + Table + " where s like '日本%'", TSQLKind::Query, &ds), "結果:1件");
    // The alias comes back unchanged as the field name.
    EXPECT_EQ(ds->Fields(0).FieldName(), "列名");
    EXPECT_EQ(ds->Fields(0).AsString(), "日本語のテキスト～");
}

TEST_P(ADODriverTest, TransactionCommands) {
    Run("create table " + Table + " (id integer)", TSQLKind::Other);
    // Before Begin, Commit and RollBack only say they are not in effect.
    EXPECT_EQ(Command("Commit"), (std::vector<std::string>{"現在コミットは無効です。"}));
    EXPECT_EQ(Command("RollBack"), (std::vector<std::string>{"現在ロールバックは無効です。"}));
    EXPECT_EQ(Command("Begin"), (std::vector<std::string>{"トランザクションをスタートしました。"}));
    Run("insert into " + Table + " values (1)", TSQLKind::Insert);
    // A second Begin rolls back the open transaction first, which is why the count below is 0.
    EXPECT_EQ(Command("BEGIN"), (std::vector<std::string>{"ロールバックしました。", "トランザクションをスタートしました。"}));
    std::unique_ptr<TDataSet> ds;
    Run("select count(*) from " + Table, TSQLKind::Query, &ds);
    EXPECT_EQ(ds->Fields(0).AsString(), "0");
    Run("insert into " + Table + " values (2)", TSQLKind::Insert);
    bool ok = false;
    // Only this Commit sets ok here; row 2 is the one expected after the reconnect.
    EXPECT_EQ(Command("commit", "", &ok), (std::vector<std::string>{"コミットしました。"}));
    EXPECT_TRUE(ok);
    Command("Begin");
    Run("insert into " + Table + " values (3)", TSQLKind::Insert);
    EXPECT_EQ(Command("RollBack"), (std::vector<std::string>{"ロールバックしました。"}));
    Command("Begin");
    Run("insert into " + Table + " values (4)", TSQLKind::Insert);
    // disconnecting with an open transaction rolls it back, and says so
    std::vector<std::string> out = Command("DisConnect");
    ASSERT_GE(out.size(), 2u);
    // The driver's own words come second to last; the rolled-back line follows them.
    EXPECT_EQ(out[out.size() - 2], "から切断しました");
    EXPECT_EQ(out.back(), TADODriver::kRolledBackAtClose);
    EXPECT_FALSE(Driver.IsConnected());
    for (const char* word : {"Begin", "Commit", "RollBack"}) {
        SCOPED_TRACE(word);
        ok = true;
        // Once disconnected, each transaction command throws a message starting with a line break
        // and clears Succeeded.
        EXPECT_EQ(CommandError(word, "", &ok), "\r\n接続していません。");
        EXPECT_FALSE(ok);
    }
    // A second DisConnect does not throw; it only says it is not connected and reports failure.
    EXPECT_EQ(Command("DisConnect", "", &ok), (std::vector<std::string>{"接続していません"}));
    EXPECT_FALSE(ok);
    // A command the driver does not know is left unhandled.
    FakeCommand other("Grid");
    bool handled = false;
    Driver.HandleCommand(nullptr, other, handled);
    EXPECT_FALSE(handled);
    // Reconnect uses the connection made in SetUp; only row 2 was committed, so one row with id 2
    // is left.
    Driver.Reconnect();
    Run("select id from " + Table, TSQLKind::Query, &ds);
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->Fields(0).AsString(), "2");
}

TEST_P(ADODriverTest, DatasetsOfADroppedConnectionAreClosed) {
    std::unique_ptr<TDataSet> ds;
    Run("select 1 as a", TSQLKind::Query, &ds);
    ASSERT_TRUE(ds->Active());
    // Disconnecting closes datasets the driver handed out.
    Driver.Disconnect();
    EXPECT_FALSE(ds->Active());
    ds.reset();   // outliving its connection object is safe
}

TEST_P(ADODriverTest, ConnectByUdlFile) {
    // UdlBytes gives the file contents for the connection string.
    ASSERT_TRUE(fs932::WriteFileAtomic(Folder.Folder + "db.udl", UdlBytes(ConnStr)));
    bool ok = false;
    std::vector<std::string> out = Command("Connect", "UDL:db.udl", &ok);
    EXPECT_TRUE(ok);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.back(), "へ接続しました");
    // The first output line is the connection string's first part.
    EXPECT_EQ(out.front().rfind("DRIVER=", 0), 0u) << out.front();
    std::string s;
    Driver.GetDescription(s);
    // The caption keeps the name as given, relative path and all.
    EXPECT_EQ(s, " [ UDL:db.udl ] ");
    Driver.GetObjectTreeNames(s);
    // A UDL connection has no saved node, so no tree names.
    EXPECT_EQ(s, "");
    // blanks around the name are trimmed before the prefix is cut
    EXPECT_TRUE(TADODriver::IsUDLName(" UDL:x"));
    EXPECT_EQ(TADODriver::GetUDLPath(" UDL:x "), "x");
    // The prefix is case-sensitive: "udl:" is not a UDL name and yields no path.
    EXPECT_FALSE(TADODriver::IsUDLName("udl:x"));
    EXPECT_EQ(TADODriver::GetUDLPath("udl:x"), "");
    // An absolute path after the trimmed prefix connects as well.
    EXPECT_TRUE(Driver.Connect(" UDL:" + Folder.Folder + "db.udl"));
    EXPECT_TRUE(Driver.IsConnected());
    Driver.GetDescription(s);
    EXPECT_EQ(s, " [ UDL:" + Folder.Folder + "db.udl ] ");

    EXPECT_EQ(CommandError("Connect", "UDL:nothing.udl", &ok),
              "接続に失敗しました。\r\nUDLファイルが存在しません [" + Folder.Folder + "nothing.udl]");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Driver.IsConnected());
    // in lower case the prefix is a saved connection's name; without a store there is none
    EXPECT_EQ(CommandError("Connect", "udl:db.udl"), "接続に失敗しました。\r\n接続情報が登録されていません。[ udl:db.udl ]");
    // With no dialog plugged in, an empty name is refused in words.
    EXPECT_EQ(CommandError("Connect", ""), "接続に失敗しました。\r\n接続ダイアログが組み込まれていません。接続名か UDL: とファイル名を指定してください。");
}

TEST_P(ADODriverTest, SavedConnectionsThroughThePluggedStore) {
    StoreData data;
    // "Other" starts selected, so the checks below show Connect selecting the node it used.
    data.Nodes = {{"Main", ConnStr}, {"Broken", "Provider=MSDASQL.1;Data Source=zintavor_no_dsn"}, {"Other", ConnStr}};
    data.Selected = "Other";
    data.Trees = "\"Tables\"";
    // The factory is called with the client properties and makes a new store each time, all over
    // data.
    Driver.ConnectionStoreFactory = [&](TDriverInterfaceProp&) { return std::make_unique<FakeStore>(data); };
    std::string dialogName = "main";
    bool dialogOk = true;
    // The dialog returns its name through the reference and whether it was accepted through the
    // result.
    Driver.ConnectDialog = [&](TDriverInterfaceProp&, std::string& name) {
        name = dialogName;
        return dialogOk;
    };
    bool ok = false;
    // Trimmed and compared without case, " MAIN " finds "Main".
    std::vector<std::string> out = Command("Connect", " MAIN ", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.back(), "へ接続しました");
    EXPECT_EQ(data.Selected, "Main");
    EXPECT_EQ(data.Saves, 1);
    std::string s;
    Driver.GetDescription(s);
    // The caption shows the name as typed, trimmed, not the stored spelling.
    EXPECT_EQ(s, " [ MAIN ] ");
    Driver.GetObjectTreeNames(s);
    EXPECT_EQ(s, "\"MAIN\",\"Tables\"");

    dialogOk = false;
    // A cancelled dialog is not an error: one line of output and Succeeded false.
    EXPECT_EQ(Command("Connect", "", &ok), (std::vector<std::string>{"キャンセルしました"}));
    EXPECT_FALSE(ok);
    dialogOk = true;
    EXPECT_EQ(Command("Connect", "", &ok).back(), "へ接続しました");

    // after a UDL connection the caption, trees and reconnect follow the UDL file, not the selected node
    ASSERT_TRUE(fs932::WriteFileAtomic(Folder.Folder + "u.udl", UdlBytes(ConnStr)));
    Driver.Connect("UDL:u.udl");
    Driver.GetDescription(s);
    EXPECT_EQ(s, " [ UDL:u.udl ] ");
    Driver.GetObjectTreeNames(s);
    EXPECT_EQ(s, "");
    // Node 0 is the one the dialog selected; breaking it proves the reconnect below does not use
    // it.
    data.Nodes[0].second = "Provider=MSDASQL.1;Data Source=zintavor_no_dsn";   // the selected node would now fail
    out = Command("ReConnect", "", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.back(), "へ再接続しました");
    Driver.GetDescription(s);
    EXPECT_EQ(s, " [ UDL:u.udl ] ");

    std::string err = CommandError("Connect", "Broken", &ok);
    EXPECT_EQ(err.rfind("接続に失敗しました。\r\n", 0), 0u);
    // The ODBC driver's own text is kept after the driver's first line.
    EXPECT_NE(err.find("Data source name not found"), std::string::npos) << err;
    err = CommandError("ReConnect", "", &ok);
    EXPECT_FALSE(ok);
    // The failed reconnect lists the connection string's parts, one per line, before its own
    // words.
    EXPECT_NE(err.find("Data Source=zintavor_no_dsn\r\n\r\nへの接続に失敗しました。\r\n"), std::string::npos) << err;
    EXPECT_EQ(CommandError("Connect", "nobody"), "接続に失敗しました。\r\n接続情報が登録されていません。[ nobody ]");
}

// No message, caption or output line shows a password: a connection string
// given where a name is expected, a saved name that is one, the lines of a
// failed reconnect and of a connection that keeps its security information.
TEST_P(ADODriverTest, PasswordsNeverReachMessagesOrLines) {
    // Whether the test server's connection string carries a password decides what the Kept node's
    // lines show.
    const bool hasPassword = !odbc::ParseAdoConnectString(ConnStr).Password.empty();  // the test server's
    StoreData data;
    // A node whose name is itself a connection string, to check the caption masks it.
    data.Nodes = {{"UID=a;PWD=n4me", ConnStr},
                  {"Kept", ConnStr + ";Persist Security Info=True"},
                  {"Broken", "Provider=MSDASQL.1;Data Source=zintavor_no_dsn;User ID=zt;Password=S3cret"}};
    Driver.ConnectionStoreFactory = [&](TDriverInterfaceProp&) { return std::make_unique<FakeStore>(data); };
    // every password line shows "****"
    auto passwordLines = [](const std::vector<std::string>& lines) {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (sys::StartsText("PWD=", line) || sys::StartsText("Password=", line)) found.push_back(line);
        return found;
    };

    // A name that is not saved is echoed back, with the password value masked.
    EXPECT_EQ(CommandError("Connect", "DRIVER={PostgreSQL Unicode};UID=zt;PWD=S3cret"),
              "接続に失敗しました。\r\n接続情報が登録されていません。[ DRIVER={PostgreSQL Unicode};UID=zt;PWD=**** ]");
    // a key after a double-byte character or ':', a quoted value with a ';'
    EXPECT_EQ(CommandError("Connect", "あPWD=S3cret;x:Password='a;b'"),
              "接続に失敗しました。\r\n接続情報が登録されていません。[ あPWD=****;x:Password=**** ]");

    bool ok = false;
    // The saved name looks like a connection string; the caption masks its password as well.
    std::vector<std::string> out = Command("Connect", "UID=a;PWD=n4me", &ok);
    ASSERT_TRUE(ok);
    std::string caption;
    Driver.GetDescription(caption);
    EXPECT_EQ(caption, " [ UID=a;PWD=**** ] ");

    out = Command("Connect", "Kept", &ok);
    ASSERT_TRUE(ok);
    // Persist Security Info keeps the password in the lines, but still masked; no password, no
    // line.
    EXPECT_EQ(passwordLines(out), hasPassword ? std::vector<std::string>{"PWD=****"} : std::vector<std::string>{});

    // a failed reconnect lists the lines it tried
    const std::string err = CommandError("Connect", "Broken");
    EXPECT_EQ(err.find("S3cret"), std::string::npos) << err;
    // With Broken selected, the reconnect tries its string, as the expected output lines show.
    data.Selected = "Broken";
    FakeCommand reconnect("ReConnect");
    bool handled = false;
    try {
        Driver.HandleCommand(nullptr, reconnect, handled);
        ADD_FAILURE() << "the reconnect did not fail";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("User ID=zt\r\nPassword=****\r\n\r\nへの接続に失敗しました。"), std::string::npos) << e.Message;
        EXPECT_EQ(e.Message.find("S3cret"), std::string::npos) << e.Message;
    }
    // The failed command still leaves its lines in the output, split at each ';', the password
    // masked.
    EXPECT_EQ(reconnect.Output.Items,
              (std::vector<std::string>{"Provider=MSDASQL.1", "Data Source=zintavor_no_dsn", "User ID=zt", "Password=****"}));
}

TEST(ADODriver, ReconnectWithoutAnyConnectionInformation) {
    TADODriver driver;
    try {
        // A fresh driver has neither a last connection nor a store to read one from.
        driver.Reconnect();
        FAIL();
    } catch (const EADOError& e) {
        EXPECT_EQ(e.Message, "再接続するための接続情報がありません");
    }
    StoreData data;
    driver.ConnectionStoreFactory = [&](TDriverInterfaceProp&) { return std::make_unique<FakeStore>(data); };
    // An empty store gives nothing to reconnect to either.
    EXPECT_THROW(driver.Reconnect(), EADOError);
    std::string s = "x";
    // With nothing connected the description is cleared, not left as it was.
    driver.GetDescription(s);
    EXPECT_EQ(s, "");
}

TEST(ADODriverPg, DroppedServerConnectionAndReconnect) {
    DBTEST_REQUIRE_PG();
    TADODriver driver;
    driver.ConnectByConnectionString(dbtest::PgConn(), "pg");
    std::unique_ptr<TDataSet> ds;
    std::string msg;
    driver.Execute(nullptr, "select pg_backend_pid()", TSQLKind::Query, ds, msg);
    // The server process of the driver's own connection, so the second connection can end exactly
    // it.
    std::string pid = ds->Fields(0).AsString();
    {
        // A separate connection ends the backend; its scope closes it before the driver tries
        // again.
        TOdbcConnection killer;
        killer.SetConnectionString(dbtest::PgConn());
        killer.Open();
        TOdbcQuery k(&killer);
        k.SetSQL("select pg_terminate_backend(" + pid + ")");
        k.Open();
    }
    try {
        driver.Execute(nullptr, "select 1", TSQLKind::Query, ds, msg);
        FAIL();
    } catch (const EOdbcError& e) {
        // The message starts with the lost-connection words; the server's text may follow.
        EXPECT_EQ(e.Message.rfind("データベースとの接続が切断されました。再接続してください。", 0), 0u) << e.Message;
    }
    FakeCommand c("ReConnect");
    bool handled = false;
    // ReConnect opens a new session, so the next query works.
    driver.HandleCommand(nullptr, c, handled);
    EXPECT_TRUE(c.Succeeded);
    driver.Execute(nullptr, "select 7", TSQLKind::Query, ds, msg);
    EXPECT_EQ(ds->Fields(0).AsString(), "7");
}

// A statement runs until it ends: PostgreSQL's statement_timeout reads 0
// before, during (asked while the result is fetched) and after it.
TEST(ADODriverPg, NoTimeLimitBeforeDuringOrAfterAStatement) {
    DBTEST_REQUIRE_PG();
    TADODriver driver;
    driver.ConnectByConnectionString(dbtest::PgConn(), "pg");
    // Runs SHOW as Other and returns the single field it yields.
    auto setting = [&] {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        driver.Execute(nullptr, "show statement_timeout", TSQLKind::Other, ds, msg);
        return ds->Fields(0).AsString();
    };
    EXPECT_EQ(setting(), "0");
    std::vector<std::string> during;
    // Called while rows are fetched; the expectation below fixes two calls for these 600 rows.
    driver.OnFetchProgress = [&] { during.push_back(setting()); };
    std::unique_ptr<TDataSet> ds;
    std::string msg;
    driver.Execute(nullptr, "select current_setting('statement_timeout'), g from generate_series(1, 600) g",
                   TSQLKind::Query, ds, msg);
    // Cleared so the final setting() call is not recorded as part of the fetch.
    driver.OnFetchProgress = nullptr;
    // The query reads the setting in its own column, so this is its value while it ran.
    EXPECT_EQ(ds->Fields(0).AsString(), "0");
    EXPECT_EQ(during, (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(setting(), "0");
}

// A connect that never succeeded is reported as failed, not as a lost connection.
TEST(ADODriverPg, AConnectThatNeverSucceededIsNotCalledCut) {
    DBTEST_REQUIRE_PG();
    // a port nobody listens on
    int port = 0;
    // A loopback socket gives a free port; closing it leaves nothing listening, so the connect is
    // refused.
    const int s = dbtest::LoopbackSocket(port);
    ASSERT_GE(s, 0);
    close(s);
    const std::string folder = testutil::TempFolder("driver-refused");
    // The credentials are never checked because no server answers.
    const std::string conn = "DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(port) +
                             ";DATABASE=zintavor;UID=zintavor;PWD=zintavor";
    // Written as a UDL file so the connection goes through the Connect command.
    ASSERT_TRUE(fs932::WriteFileAtomic(folder + "refused.udl", UdlBytes(conn)));
    TADODriver driver;
    ClientFolder prop;
    prop.Folder = folder;
    driver.SetClientProp(prop);
    FakeCommand c("Connect", "UDL:refused.udl");
    bool handled = false;
    std::string error;
    try {
        driver.HandleCommand(nullptr, c, handled);
    } catch (const Exception& e) {
        error = e.Message;
    }
    EXPECT_FALSE(c.Succeeded);
    EXPECT_EQ(error.rfind("接続に失敗しました。\r\nconnection to server at \"127.0.0.1\"", 0), 0u) << error;
    // A refused connect must not be reported with the lost-connection wording.
    EXPECT_EQ(error.find("切断"), std::string::npos) << error;
}
