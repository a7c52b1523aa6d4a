// The driver's transaction in manual-commit mode on SQLite and PostgreSQL,
// and one typed with BEGIN in auto-commit mode: a failing statement undoes
// only itself; a transaction the server ended is
// said; a commit or rollback after the connection went fails in words; a
// close that rolls back uncommitted changes says so; and a SQLite file
// another connection holds is waited for a few seconds, then refused in
// words.
#include <gtest/gtest.h>

#include <algorithm>

#include "AdoTestUtil.h"
#include "CP932.h"
#include "DataSet.h"
#include "DbTestUtil.h"
#include "FileSystem.h"
#include "OdbcConnection.h"
#include "OdbcQuery.h"
#include "OdbcSqlText.h"
#include "OdbcTestUtil.h"
#include "TestUtil.h"
#include "U_ADODriver.h"

namespace {

using adotest::FakeCommand;
using dbtest::Db;

const char* const kEnded = "このエラーでトランザクションが終了しました。";

// One driver, as the program has it, with what it said of the server.
struct Session {
    TADODriver Driver;
    std::vector<bool> Ended;   // the ends the server made (Lost: with the connection)
    std::vector<odbc::TTransactionEnd> Ends;   // every end told
    explicit Session(const std::string& conn) {
        Driver.OnTransactionEnded = [this](odbc::TTransactionEnd How) {
            Ends.push_back(How);
            if (How == odbc::TTransactionEnd::Lost || How == odbc::TTransactionEnd::ServerEnded)
                Ended.push_back(How == odbc::TTransactionEnd::Lost);
        };
        Driver.ConnectByConnectionString(conn, "test");
    }
    std::string Run(const std::string& sql, TSQLKind kind = TSQLKind::Other, std::unique_ptr<TDataSet>* out = nullptr) {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        Driver.Execute(nullptr, sql, kind, ds, msg);
        if (out) *out = std::move(ds);
        return msg;
    }
    // The error of a statement; "(no error)" when it ran.
    std::string Fails(const std::string& sql) {
        try {
            Run(sql);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    // The command's lines, or its error after "ERROR:"; Succeeded into ok.
    std::string Command(const std::string& name, bool* ok = nullptr, const std::string& param = "") {
        FakeCommand c(name, param);
        bool handled = false;
        std::string said;
        try {
            Driver.HandleCommand(nullptr, c, handled);
            said = c.Output.Text();
        } catch (const std::exception& e) {
            said = std::string("ERROR:") + e.what();
        }
        if (ok) *ok = c.Succeeded;
        return said;
    }
    std::string Ids(const std::string& table) {
        std::unique_ptr<TDataSet> ds;
        Run("select id from " + table + " order by id", TSQLKind::Query, &ds);
        std::string out;
        for (ds->First(); !ds->Eof(); ds->Next()) out += (out.empty() ? "" : ",") + ds->Fields(0).AsString();
        return out;
    }
};

class DriverTransactionTest : public ::testing::TestWithParam<Db> {
protected:
    void SetUp() override {
        if (GetParam() == Db::PostgreSQL) DBTEST_REQUIRE_PG();
        Conn = dbtest::ConnFor(GetParam(), "drivertxn");
        S = std::make_unique<Session>(Conn);
        Table = dbtest::UniqueName("tx");
        S->Run("create table " + Table + " (id integer primary key)");
    }
    void TearDown() override {
        if (!S || !S->Driver.IsConnected()) return;
        try {
            S->Command("RollBack");
            S->Run("drop table " + Table);
        } catch (...) {
        }
    }
    std::string Conn, Table;
    std::unique_ptr<Session> S;
};

// The server ends the session while a statement of an open transaction
// runs: the statement says the connection and the transaction's changes went,
// and the window hears of it once.
void ServerEndsTheSessionDuringAStatement(Session& s) {
    const std::string error = s.Fails("select pg_terminate_backend(pg_backend_pid())");
    EXPECT_EQ(error.rfind("データベースとの接続が切断されました。再接続してください。\r\n"
                          "開いていたトランザクションの変更は、コミットされずに失われました。",
                          0),
              0u)
        << error;
    EXPECT_EQ(s.Ended, std::vector<bool>{true});
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Both, DriverTransactionTest, ::testing::Values(Db::SQLite, Db::PostgreSQL), dbtest::DbName);

// Each kind of failure inside the open transaction undoes only itself: the
// rows before it and after it are committed, and a duplicate of an earlier
// row is still refused (it would not be if the earlier rows had gone).
TEST_P(DriverTransactionTest, AFailingStatementUndoesOnlyItself) {
    const bool pg = GetParam() == Db::PostgreSQL;
    struct Case {
        const char* Name;
        std::string Sql;
    } cases[] = {
        {"syntax error", "insert into " + Table + " valus (203)"},
        {"syntax error after a comment", "/* note */ insert into " + Table + " values (203"},
        {"missing table", "insert into no_such_table_tx values (203)"},
        {"missing column", "select no_such_column from " + Table},
        {"duplicate key", "insert into " + Table + " values (201)"},
        {"run-time error", pg ? "select 1/0" : "select abs(-9223372036854775807 - 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        S->Run("delete from " + Table);
        EXPECT_EQ(S->Command("Begin"), "トランザクションをスタートしました。\r\n");
        S->Run("insert into " + Table + " values (201)", TSQLKind::Insert);
        S->Run("insert into " + Table + " values (202)", TSQLKind::Insert);
        const std::string error = S->Fails(c.Sql);
        EXPECT_NE(error, "(no error)");
        EXPECT_EQ(error.find(kEnded), std::string::npos) << error;
        S->Run("insert into " + Table + " values (204)", TSQLKind::Insert);
        EXPECT_NE(S->Fails("insert into " + Table + " values (202)"), "(no error)") << "the earlier rows are still there";
        EXPECT_EQ(S->Command("Commit"), "コミットしました。\r\n");
        EXPECT_EQ(S->Ids(Table), "201,202,204");
    }
    EXPECT_TRUE(S->Ended.empty());
}

// In auto-commit mode, a transaction the user opened with a typed BEGIN is
// kept the same way: each kind of failure inside it undoes only itself, a
// query between the statements leaves it open, and the user's own COMMIT
// commits the rest (or ROLLBACK undoes it all). Afterwards the connection is
// back in auto-commit mode: a failure there takes nothing with it.
TEST_P(DriverTransactionTest, AFailingStatementInATypedTransactionUndoesOnlyItself) {
    const bool pg = GetParam() == Db::PostgreSQL;
    const std::string failures[] = {
        "insert into " + Table + " valus (203)",
        "/* note */ insert into " + Table + " values (203",
        "insert into no_such_table_tx values (203)",
        "insert into " + Table + " values (201)",
        pg ? "select 1/0" : "select abs(-9223372036854775807 - 1)",
    };
    struct Case {
        const char* Begin;
        const char* End;
        const char* Kept;
    } cases[] = {
        {"BEGIN", "COMMIT", "201,204"},
        {"begin transaction", "end", "201,204"},
        {"-- mine\n/* typed */ Begin", "commit transaction", "201,204"},
        {pg ? "start transaction isolation level read committed" : "begin immediate", "COMMIT", "201,204"},
        {"begin", "rollback", ""},
        {"begin", pg ? "abort" : "rollback transaction", ""},
    };
    for (const Case& c : cases) {
        for (const std::string& failure : failures) {
            SCOPED_TRACE(std::string(c.Begin) + " / " + failure + " / " + c.End);
            S->Run("delete from " + Table);
            S->Run(c.Begin);
            S->Run("insert into " + Table + " values (201)", TSQLKind::Insert);
            EXPECT_EQ(S->Ids(Table), "201");
            const std::string error = S->Fails(failure);
            EXPECT_NE(error, "(no error)");
            EXPECT_EQ(error.find(kEnded), std::string::npos) << error;
            S->Run("insert into " + Table + " values (204)", TSQLKind::Insert);
            EXPECT_NE(S->Fails("insert into " + Table + " values (201)"), "(no error)") << "the earlier row is still there";
            EXPECT_EQ(S->Fails(c.End), "(no error)");
            EXPECT_EQ(S->Ids(Table), c.Kept);
        }
    }
    // auto-commit again: a failure between two statements leaves both committed
    S->Run("insert into " + Table + " values (301)", TSQLKind::Insert);
    EXPECT_NE(S->Fails("select * from no_such_table_tx"), "(no error)");
    S->Run("insert into " + Table + " values (302)", TSQLKind::Insert);
    Session other(Conn);
    EXPECT_EQ(other.Ids(Table), "301,302");
    EXPECT_TRUE(S->Ended.empty());
}

// A change made in a grid inside the typed transaction is one step of it:
// it neither commits the transaction on its own nor takes it down when it
// fails, and the user's ROLLBACK undoes it with the rest.
TEST_P(DriverTransactionTest, AGridChangeInATypedTransactionIsPartOfIt) {
    const std::pair<const char*, const char*> cases[] = {{"commit", "2,5"}, {"rollback", ""}};
    for (const auto& [end, kept] : cases) {
        SCOPED_TRACE(end);
        S->Run("delete from " + Table);
        S->Run("begin");
        S->Run("insert into " + Table + " values (1)", TSQLKind::Insert);
        S->Run("insert into " + Table + " values (5)", TSQLKind::Insert);
        std::unique_ptr<TDataSet> grid;
        S->Run("select id from " + Table + " order by id", TSQLKind::Query, &grid);
        ASSERT_TRUE(grid->CanModify());
        grid->Edit();
        grid->Fields(0).SetAsString("2");
        EXPECT_NO_THROW(grid->Post());
        grid->Next();
        grid->Edit();
        grid->Fields(0).SetAsString("2");
        EXPECT_THROW(grid->Post(), EDatabaseError) << "a duplicate key";
        grid->Cancel();
        EXPECT_EQ(S->Fails(end), "(no error)");
        EXPECT_EQ(S->Ids(Table), kept);
    }
    EXPECT_TRUE(S->Ended.empty());
}

// A typed transaction that the failure did end is not ended unsaid: the
// failing statement's message says its changes were undone, the window hears
// it, and the statements after it run in auto-commit mode again.
TEST_P(DriverTransactionTest, ATypedTransactionTheFailureEndedIsSaid) {
    const bool pg = GetParam() == Db::PostgreSQL;
    std::unique_ptr<Session> s = pg ? std::make_unique<Session>(dbtest::PgConn() + ";Protocol=7.4-1") : nullptr;
    Session& run = pg ? *s : *S;
    run.Run("begin");
    run.Run("insert into " + Table + " values (1)", TSQLKind::Insert);
    // SQLite's OR ROLLBACK ends the whole transaction; the PostgreSQL driver
    // told to roll back on errors does the same
    const std::string error = run.Fails(pg ? "select 1/0" : "insert or rollback into " + Table + " values (1)");
    EXPECT_NE(error.find(kEnded), std::string::npos) << error;
    EXPECT_EQ(run.Ended, std::vector<bool>{false});
    run.Run("insert into " + Table + " values (2)", TSQLKind::Insert);
    Session other(Conn);
    EXPECT_EQ(other.Ids(Table), "2") << "the statement after it committed in auto-commit mode";
    EXPECT_EQ(run.Ids(Table), "2");
}

// A statement without a result, run the way a query is (as the program runs
// a statement whose kind it does not know), is kept in the transaction.
TEST_P(DriverTransactionTest, AStatementWithoutAResultRunAsAQueryIsKept) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed BEGIN" : "manual-commit mode");
        S->Run("delete from " + Table);
        if (typed)
            S->Run("begin");
        else
            S->Command("Begin");
        S->Run("insert into " + Table + " values (7)");
        S->Run("update " + Table + " set id = 8 where id = 7");
        if (typed)
            S->Run("commit");
        else
            EXPECT_EQ(S->Command("Commit"), "コミットしました。\r\n");
        EXPECT_EQ(S->Ids(Table), "8");
    }
}

// Statements that end or mark the transaction themselves run as written.
TEST_P(DriverTransactionTest, TransactionStatementsOfTheUserRunAsWritten) {
    S->Command("Begin");
    if (GetParam() == Db::PostgreSQL) S->Run("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE");
    S->Run("savepoint mine");
    S->Run("insert into " + Table + " values (1)", TSQLKind::Insert);
    S->Run("-- back\nrollback to savepoint mine");
    S->Run("insert into " + Table + " values (2)", TSQLKind::Insert);
    S->Run("release savepoint mine");
    EXPECT_EQ(S->Command("Commit"), "コミットしました。\r\n");
    EXPECT_EQ(S->Ids(Table), "2");
    EXPECT_TRUE(S->Ended.empty());
}

// What each spelling of a statement does to the transaction, read by the
// one tokenizer: comments before it (nested ones too), case, the optional
// words, and the statements that only look like one.
TEST(DriverTransactionWords, WhatEachStatementDoesToTheTransaction) {
    using K = odbc::TTxnStatement;
    const std::pair<const char*, K> cases[] = {
        {"BEGIN", K::Begin}, {"begin work", K::Begin}, {"Begin Transaction;", K::Begin},
        {"begin immediate transaction", K::Begin}, {"begin isolation level serializable", K::Begin},
        {"-- c\n/* x */ Start Transaction read only", K::Begin}, {"start", K::Other},
        {"commit", K::Commit}, {"COMMIT WORK;", K::Commit}, {"commit transaction", K::Commit}, {"end", K::Commit},
        {"END TRANSACTION", K::Commit}, {"end work", K::Commit}, {"commit and no chain", K::Commit},
        {"-- mine\n/* a /* nested */ b */ commit", K::Commit}, {"/* x */\n  ComMit ;", K::Commit},
        {"rollback", K::Rollback}, {"abort", K::Rollback}, {"ROLLBACK WORK", K::Rollback},
        {"abort transaction", K::Rollback}, {"rollback and no chain", K::Rollback},
        {"commit and chain", K::CommitChain}, {"end and chain", K::CommitChain},
        {"rollback work and chain", K::RollbackChain}, {"abort and chain", K::RollbackChain},
        {"prepare transaction 'x'", K::Prepare}, {"PREPARE  TRANSACTION 'x'", K::Prepare},
        {"prepare p as select 1", K::Other}, {"commit prepared 'x'", K::Other}, {"rollback prepared 'x'", K::Other},
        {"savepoint a", K::Savepoint}, {"SAVEPOINT", K::Savepoint}, {"release a", K::Release},
        {"release savepoint a", K::Release}, {"rollback to savepoint a", K::RollbackTo},
        {"rollback transaction to a", K::RollbackTo}, {"ROLLBACK WORK TO SAVEPOINT a", K::RollbackTo},
        {"set transaction isolation level serializable", K::SetCharacteristics},
        {"SET LOCAL TRANSACTION ISOLATION LEVEL SERIALIZABLE", K::SetCharacteristics},
        {"set session transaction read only", K::SetCharacteristics},
        {"SET LOCAL TRANSACTION READ ONLY, DEFERRABLE", K::SetCharacteristics},
        {"SET LOCAL transaction_isolation='serializable'", K::SetCharacteristics},
        {"set transaction_read_only = on", K::SetCharacteristics},
        {"set session transaction_deferrable to on", K::SetCharacteristics},
        {"set transaction snapshot '00000003-1'", K::SetCharacteristics},
        {"set session characteristics as transaction read only", K::Other}, {"set search_path = x", K::Other},
        {"set local work_mem = '1MB'", K::Other}, {"commit foo", K::Other}, {"select 1", K::Other},
        {"insert into commit_log values (1)", K::Other}, {"committed", K::Other}, {"beginning", K::Other},
        {"", K::Other}, {"/* commit */ select 1", K::Other}, {"-- begin\nselect 1", K::Other},
        {"'commit'", K::Other}, {"\"commit\"", K::Other},
    };
    for (const auto& [sql, kind] : cases) EXPECT_EQ(odbc::TransactionStatement(sql), kind) << sql;
    // of a text of several statements: the last one that ends the transaction
    const std::pair<const char*, K> texts[] = {
        {"insert into t values (2); commit; insert into t values (3)", K::Commit},
        {"insert into t values (2); rollback; insert into t values (3)", K::Rollback},
        {"commit; begin; abort", K::Rollback}, {"insert into t values ('commit; x')", K::Other},
        {"select 1; /* ; commit */ select 2", K::Other}, {"commit and chain; select 1", K::CommitChain},
        {"select 1; release savepoint x", K::Other},
    };
    for (const auto& [sql, kind] : texts) EXPECT_EQ(odbc::LastTransactionEnd(sql), kind) << sql;
}

// When the driver is told to roll the whole transaction back on an error,
// the failing statement says that the transaction ended and its changes
// were undone, the window hears it, and the connection goes on.
TEST(DriverTransactionPg, ATransactionTheServerEndedIsSaid) {
    DBTEST_REQUIRE_PG();
    Session s(dbtest::PgConn() + ";Protocol=7.4-1");
    const std::string table = dbtest::UniqueName("txend");
    s.Run("create table " + table + " (id integer)");
    s.Command("Begin");
    s.Run("insert into " + table + " values (1)", TSQLKind::Insert);
    const std::string error = s.Fails("select 1/0");
    EXPECT_NE(error.find(kEnded), std::string::npos) << error;
    EXPECT_EQ(s.Ended, std::vector<bool>{false});
    EXPECT_TRUE(s.Driver.IsConnected());
    s.Run("insert into " + table + " values (2)", TSQLKind::Insert);
    EXPECT_EQ(s.Command("Commit"), "コミットしました。\r\n");
    EXPECT_EQ(s.Ids(table), "2");
    s.Run("drop table " + table);
}

// The server ends the session (while a statement runs, or while the
// transaction is idle): the commit or rollback that follows fails, saying
// that the transaction's changes went with the connection; the driver counts
// as not connected (the caption shows none) until it connects again; and
// the datasets of the connection are read again from the new one.
TEST(DriverTransactionPg, ACommitAfterTheConnectionWentFailsInWords) {
    DBTEST_REQUIRE_PG();
    const std::string table = dbtest::UniqueName("txlost");
    {
        Session setup(dbtest::PgConn());
        setup.Run("create table " + table + " (id integer)");
        setup.Run("insert into " + table + " values (555)");
    }
    struct Case {
        const char* Name;
        bool DuringStatement;
        const char* Command;
    } cases[] = {
        {"killed during a statement, then commit", true, "Commit"},
        {"killed while idle, then commit", false, "Commit"},
        {"killed during a statement, then rollback", true, "RollBack"},
        {"killed while idle, then rollback", false, "RollBack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Session s(dbtest::PgConn());
        std::unique_ptr<TDataSet> grid;   // what a grid shows, read before the loss
        s.Run("select id from " + table + " order by id", TSQLKind::Query, &grid);
        std::unique_ptr<TDataSet> pid;
        s.Run("select pg_backend_pid()", TSQLKind::Query, &pid);
        s.Command("Begin");
        s.Run("insert into " + table + " values (1)", TSQLKind::Insert);
        s.Run("update " + table + " set id = 556 where id = 555", TSQLKind::Update);
        if (c.DuringStatement) {
            ServerEndsTheSessionDuringAStatement(s);
            EXPECT_FALSE(s.Driver.IsConnected());
        } else {
            TOdbcConnection killer;
            killer.SetConnectionString(dbtest::PgConn());
            killer.Open();
            odbctest::Query(killer, "select pg_terminate_backend(" + pid->Fields(0).AsString() + ")");
        }
        bool ok = true;
        const std::string said = s.Command(c.Command, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(said.rfind(std::string("ERROR:接続が切断されているため、") +
                                 (std::string(c.Command) == "Commit" ? "コミット" : "ロールバック") +
                                 "できません。トランザクションの変更は接続とともに失われました（コミットされていません）。",
                             0),
                  0u)
            << said;
        EXPECT_EQ(s.Ended, std::vector<bool>{true});
        EXPECT_FALSE(s.Driver.IsConnected());
        std::string caption = "x";
        s.Driver.GetDescription(caption);
        EXPECT_EQ(caption, "");
        // once said, the transaction is over: the connection is simply not there
        EXPECT_EQ(s.Command("Commit"), "ERROR:\r\n接続していません。");
        EXPECT_EQ(s.Command("Begin"), "ERROR:\r\n接続していません。");
        EXPECT_EQ(s.Fails("select 1"), "接続が確立していません。");

        const std::string again = s.Command("ReConnect", &ok);
        EXPECT_TRUE(ok) << again;
        EXPECT_NE(again.find("へ再接続しました"), std::string::npos) << again;
        EXPECT_TRUE(s.Driver.IsConnected());
        EXPECT_EQ(s.Ids(table), "555") << "nothing of the lost transaction was committed";
        ASSERT_NO_THROW(grid->Open());
        EXPECT_EQ(grid->Fields(0).AsString(), "555");
    }
    Session cleanup(dbtest::PgConn());
    cleanup.Run("drop table " + table);
}

// The server ends the session inside a typed transaction: the statement
// that finds it says the transaction's changes went with the connection.
TEST(DriverTransactionPg, AConnectionLostInATypedTransactionSaysItsChangesWent) {
    DBTEST_REQUIRE_PG();
    const std::string table = dbtest::UniqueName("txtyped");
    Session s(dbtest::PgConn());
    s.Run("create table " + table + " (id integer)");
    s.Run("begin");
    s.Run("insert into " + table + " values (1)", TSQLKind::Insert);
    ServerEndsTheSessionDuringAStatement(s);
    Session cleanup(dbtest::PgConn());
    EXPECT_EQ(cleanup.Ids(table), "");
    cleanup.Run("drop table " + table);
}

// A write to a SQLite file that another connection holds in its open
// transaction (after a write, or merely a read) waits a few seconds, then
// fails saying that another connection holds the file. The transaction of
// the one that waited goes on.
TEST(DriverTransactionSqlite, AFileAnotherConnectionHoldsIsRefusedInWords) {
    const std::string conn = dbtest::SqliteConn("locked");
    struct Case {
        const char* Name;
        const char* HolderRuns;
    } cases[] = {
        {"the other connection wrote", "update t set id = id + 10"},
        {"the other connection only read", "select * from t"},
    };
    {
        Session setup(conn);
        setup.Run("create table t (id integer)");
        setup.Run("insert into t values (1)");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Session a(conn), b(conn);
        EXPECT_EQ(b.Driver.DataModule->ADOConnection1->CompletedConnectionString().find("Timeout"), std::string::npos);
        a.Command("Begin");
        std::unique_ptr<TDataSet> held;
        a.Run(c.HolderRuns, TSQLKind::Query, &held);
        const std::string error = b.Fails("update t set id = 5");
        EXPECT_EQ(error.rfind("データベースファイルは別の接続がロックしています（5 秒待ちました）。"
                              "その接続がコミットまたはロールバックしてから、もう一度実行してください。\r\n",
                              0),
                  0u)
            << error;
        EXPECT_EQ(a.Command("RollBack"), "ロールバックしました。\r\n");
        EXPECT_EQ(b.Run("update t set id = 1", TSQLKind::Update).rfind("結果: 1 件更新", 0), 0u);
    }
}

// Closing the connection rolls back what its open transaction holds: each
// connection command that closes it (disconnect, connect to another,
// reconnect) says so after its own words exactly when a statement or a grid
// change ran in the transaction, in manual-commit mode or in a transaction
// the user typed; the rows are not committed. A transaction with nothing
// run, or one committed and begun anew, closes without the line; so does
// one with only a query on PostgreSQL, which knows it wrote nothing (on
// SQLite a query counts).
TEST_P(DriverTransactionTest, ClosingATransactionWithChangesSaysTheyWereRolledBack) {
    const bool pg = GetParam() == Db::PostgreSQL;
    const std::string folder = testutil::TempFolder("txnclose");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(fs932::WriteFileAtomic(folder + "other.udl", dbtest::UdlBytes(Conn)));
    const std::string line = TADODriver::kRolledBackAtClose;
    struct Command {
        const char* Name;
        std::string Param;
        const char* Said;   // the command's own last words
    } commands[] = {
        {"DisConnect", "", "から切断しました"},
        {"Connect", "UDL:" + folder + "other.udl", "へ接続しました"},
        {"ReConnect", "", "へ再接続しました"},
    };
    enum TRun { kInserted, kNothing, kCommittedThenNothing, kQuery, kGridChange, kTypedInserted, kTypedNothing };
    const struct {
        const char* Name;
        TRun Run;
        bool Changes;       // the line is said
        const char* Kept;   // the rows after the close
    } runs[] = {
        {"changes made", kInserted, true, ""},
        {"nothing run", kNothing, false, ""},
        {"committed, then nothing run", kCommittedThenNothing, false, "1"},
        {"a query only", kQuery, !pg, ""},
        {"a grid change", kGridChange, true, "7"},
        {"changes in a typed transaction", kTypedInserted, true, ""},
        {"nothing run in a typed transaction", kTypedNothing, false, ""},
    };
    for (const Command& c : commands) {
        for (const auto& r : runs) {
            SCOPED_TRACE(std::string(c.Name) + ": " + r.Name);
            if (!S->Driver.IsConnected()) S->Driver.ConnectByConnectionString(Conn, "test");
            S->Run("delete from " + Table);
            const bool changes = r.Changes;
            if (r.Run == kGridChange) S->Run("insert into " + Table + " values (7)", TSQLKind::Insert);
            if (r.Run == kTypedInserted || r.Run == kTypedNothing) {
                S->Run("begin");
            } else {
                ASSERT_EQ(S->Command("Begin"), "トランザクションをスタートしました。\r\n");
            }
            if (r.Run == kCommittedThenNothing) {
                S->Run("insert into " + Table + " values (1)", TSQLKind::Insert);
                ASSERT_EQ(S->Command("Commit"), "コミットしました。\r\n");
                ASSERT_EQ(S->Command("Begin"), "トランザクションをスタートしました。\r\n");
            }
            if (r.Run == kInserted || r.Run == kTypedInserted)
                S->Run("insert into " + Table + " values (2)", TSQLKind::Insert);
            std::unique_ptr<TDataSet> grid;
            if (r.Run == kQuery || r.Run == kGridChange)
                S->Run("select id from " + Table + " order by id", TSQLKind::Query, &grid);
            if (r.Run == kGridChange) {
                ASSERT_TRUE(grid->CanModify());
                grid->Edit();
                grid->Fields(0).SetAsString("8");
                grid->Post();
            }
            bool ok = false;
            const std::string said = S->Command(c.Name, &ok, c.Param);
            EXPECT_TRUE(ok) << said;
            const std::string expected = std::string(c.Said) + "\r\n" + (changes ? line + "\r\n" : std::string());
            ASSERT_GE(said.size(), expected.size()) << said;
            EXPECT_EQ(said.substr(said.size() - expected.size()), expected) << said;
            EXPECT_EQ(said.find(line) != std::string::npos, changes) << said;
            if (!S->Driver.IsConnected()) S->Driver.ConnectByConnectionString(Conn, "test");
            EXPECT_EQ(S->Ids(Table), r.Kept);
            // the next command says nothing of a close that went before it
            EXPECT_EQ(S->Command("ReConnect", &ok).find(line), std::string::npos);
        }
    }
    EXPECT_TRUE(S->Ended.empty());
}

// A connect that fails after the old connection closed with changes says
// the changes were rolled back in its error.
TEST_P(DriverTransactionTest, AFailedConnectStillSaysTheChangesWereRolledBack) {
    ASSERT_EQ(S->Command("Begin"), "トランザクションをスタートしました。\r\n");
    S->Run("insert into " + Table + " values (3)", TSQLKind::Insert);
    bool ok = true;
    const std::string said = S->Command("Connect", &ok, "UDL:/nonexistent-folder-txn/none.udl");
    EXPECT_FALSE(ok);
    EXPECT_EQ(said.rfind("ERROR:接続に失敗しました。", 0), 0u) << said;
    const std::string line = TADODriver::kRolledBackAtClose;
    ASSERT_GE(said.size(), line.size());
    EXPECT_EQ(said.substr(said.size() - line.size()), line) << said;
    S->Driver.ConnectByConnectionString(Conn, "test");
    EXPECT_EQ(S->Ids(Table), "");
}

// A query that fails part way through its fetch (in the first block of
// rows, in a later block after 10,000 rows, at its last row) inside the
// transaction undoes only itself: the rows before and after it are kept and
// committed, in manual-commit mode and in a typed transaction alike.
TEST_P(DriverTransactionTest, AQueryFailingPartWayThroughItsFetchUndoesOnlyItself) {
    const int failAt[] = {1, 5000, 10500, 11000};
    for (const bool typed : {false, true}) {
        for (const int at : failAt) {
            SCOPED_TRACE(std::string(typed ? "typed BEGIN" : "manual-commit mode") + ", failing at row " +
                         std::to_string(at));
            S->Run("delete from " + Table);
            if (typed)
                S->Run("begin");
            else
                S->Command("Begin");
            S->Run("insert into " + Table + " values (1)", TSQLKind::Insert);
            const std::string error = S->Fails(
                "with recursive g(x) as (select 1 union all select x + 1 from g where x < 11000) "
                "select case when x = " + std::to_string(at) + " then abs(-9223372036854775807 - 1) else x end from g");
            EXPECT_NE(error, "(no error)");
            EXPECT_EQ(error.find(kEnded), std::string::npos) << error;
            EXPECT_EQ(error.find("zintavor"), std::string::npos) << error;
            S->Run("insert into " + Table + " values (2)", TSQLKind::Insert);
            if (typed)
                EXPECT_EQ(S->Fails("commit"), "(no error)");
            else
                EXPECT_EQ(S->Command("Commit"), "コミットしました。\r\n");
            Session other(Conn);
            EXPECT_EQ(other.Ids(Table), "1,2");
        }
    }
    EXPECT_TRUE(S->Ended.empty());
}

// PostgreSQL: statements that set, release or roll back to a savepoint, and
// SET TRANSACTION after a first statement, fail undoing only themselves (as
// psql with ON_ERROR_ROLLBACK): the row before them is committed, in
// manual-commit mode (#Commit) and in a typed transaction (COMMIT) alike, and
// nothing says the transaction ended.
TEST(DriverTransactionPg, FailingSavepointStatementsUndoOnlyThemselves) {
    DBTEST_REQUIRE_PG();
    Session s(dbtest::PgConn());
    const std::string table = dbtest::UniqueName("txsvp");
    s.Run("create table " + table + " (id integer primary key)");
    const char* failures[] = {
        "RELEASE SAVEPOINT nosuch", "ROLLBACK TO SAVEPOINT nosuch", "SAVEPOINT", "release nosuch",
        "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "set local transaction_isolation = 'serializable'",
        "begin isolation level bogus",
    };
    for (const bool typed : {false, true}) {
        for (const char* failure : failures) {
            SCOPED_TRACE(std::string(typed ? "typed: " : "manual: ") + failure);
            s.Run("delete from " + table);
            if (typed)
                s.Run("begin");
            else
                s.Command("Begin");
            s.Run("insert into " + table + " values (1)", TSQLKind::Insert);
            const std::string error = s.Fails(failure);
            EXPECT_NE(error, "(no error)");
            EXPECT_EQ(error.find(kEnded), std::string::npos) << error;
            s.Run("insert into " + table + " values (2)", TSQLKind::Insert);
            if (typed)
                EXPECT_EQ(s.Fails("commit"), "(no error)");
            else
                EXPECT_EQ(s.Command("Commit"), "コミットしました。\r\n");
            Session other(dbtest::PgConn());
            EXPECT_EQ(other.Ids(table), "1,2");
        }
    }
    EXPECT_TRUE(s.Ended.empty());
    s.Run("drop table " + table);
}

// PostgreSQL: every spelling of SET TRANSACTION runs as the first statement
// of a transaction (no savepoint may come before it), and the transaction
// takes it; a savepoint of the user's keeps working around the steps.
TEST(DriverTransactionPg, SetTransactionRunsAsTheFirstStatement) {
    DBTEST_REQUIRE_PG();
    Session s(dbtest::PgConn());
    const std::pair<const char*, const char*> cases[] = {
        {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "serializable"},
        {"SET LOCAL TRANSACTION ISOLATION LEVEL SERIALIZABLE", "serializable"},
        {"SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ", "repeatable read"},
        {"SET LOCAL transaction_isolation='serializable'", "serializable"},
        {"-- first\nSET LOCAL TRANSACTION READ ONLY, DEFERRABLE", "read committed"},
    };
    for (const bool typed : {false, true}) {
        for (const auto& [sql, level] : cases) {
            SCOPED_TRACE(std::string(typed ? "typed: " : "manual: ") + sql);
            if (typed)
                s.Run("begin");
            else
                s.Command("Begin");
            EXPECT_EQ(s.Fails(sql), "(no error)");
            std::unique_ptr<TDataSet> ds;
            s.Run("show transaction_isolation", TSQLKind::Query, &ds);
            EXPECT_EQ(ds->Fields(0).AsString(), level);
            if (typed)
                s.Run("rollback");
            else
                s.Command("RollBack");
        }
    }
    // a failing one as the first statement: the transaction goes on, empty
    s.Command("Begin");
    EXPECT_NE(s.Fails("SET TRANSACTION ISOLATION LEVEL bogus"), "(no error)");
    const std::string table = dbtest::UniqueName("txset");
    s.Run("create table " + table + " (id integer)");
    s.Run("insert into " + table + " values (1)", TSQLKind::Insert);
    EXPECT_EQ(s.Command("Commit"), "コミットしました。\r\n");
    Session other(dbtest::PgConn());
    EXPECT_EQ(other.Ids(table), "1");
    other.Run("drop table " + table);
    EXPECT_TRUE(s.Ended.empty());
}

// A commit that fails (a deferred constraint) ends the transaction on
// PostgreSQL: #Commit and a typed COMMIT never report success then, but say
// that every change was rolled back, and the windows hear a rollback.
TEST(DriverTransactionPg, ACommitThatFailsSaysEverythingWasRolledBack) {
    DBTEST_REQUIRE_PG();
    Session s(dbtest::PgConn());
    const std::string parent = dbtest::UniqueName("txp"), child = dbtest::UniqueName("txc");
    s.Run("create table " + parent + " (id integer primary key)");
    s.Run("create table " + child + " (id integer primary key, p integer references " + parent +
          " deferrable initially deferred)");
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed COMMIT" : "#Commit");
        s.Ends.clear();
        if (typed)
            s.Run("begin");
        else
            s.Command("Begin");
        s.Run("insert into " + parent + " values (1)", TSQLKind::Insert);
        s.Run("insert into " + child + " values (1, 99)", TSQLKind::Insert);
        bool ok = true;
        const std::string said = typed ? s.Fails("commit") : s.Command("Commit", &ok);
        EXPECT_FALSE(typed ? said == "(no error)" : ok);
        EXPECT_NE(said.find("コミットできませんでした。トランザクションの変更はすべてロールバックされました（コミットされていません）。"),
                  std::string::npos)
            << said;
        EXPECT_EQ(s.Ends, std::vector<odbc::TTransactionEnd>{odbc::TTransactionEnd::RolledBack});
        EXPECT_FALSE(s.Driver.DataModule->ADOConnection1->InTransaction());
        EXPECT_EQ(s.Ids(parent), "");
        s.Run("insert into " + parent + " values (2)", TSQLKind::Insert);
        Session other(dbtest::PgConn());
        EXPECT_EQ(other.Ids(parent), "2") << "auto-commit mode again";
        s.Run("delete from " + parent);
    }
    s.Run("drop table " + child);
    s.Run("drop table " + parent);
}

// One text that commits inside itself ("/"-style statements run as one):
// both rows stay committed and nothing says that anything was undone, nor
// names the layer's own savepoint; the windows hear a commit.
TEST(DriverTransactionPg, ATextThatCommitsInsideItselfSaysNothingWasUndone) {
    DBTEST_REQUIRE_PG();
    Session s(dbtest::PgConn());
    const std::string table = dbtest::UniqueName("txtext");
    s.Run("create table " + table + " (id integer primary key)");
    s.Command("Begin");
    s.Run("insert into " + table + " values (1)", TSQLKind::Insert);
    EXPECT_EQ(s.Fails("insert into " + table + " values (2); commit; insert into " + table + " values (3)"),
              "(no error)");
    EXPECT_EQ(s.Ends, std::vector<odbc::TTransactionEnd>{odbc::TTransactionEnd::Committed});
    Session other(dbtest::PgConn());
    EXPECT_EQ(other.Ids(table), "1,2,3");
    // the manual-commit transaction goes on: what comes next waits for #Commit
    s.Run("insert into " + table + " values (4)", TSQLKind::Insert);
    EXPECT_EQ(other.Ids(table), "1,2,3");
    EXPECT_EQ(s.Command("RollBack"), "ロールバックしました。\r\n");
    EXPECT_EQ(other.Ids(table), "1,2,3");
    s.Run("drop table " + table);
}

// Every typed end of the transaction in manual-commit mode is told to the
// windows and leaves the mode working: the statements after it wait for the
// next #Commit or #RollBack (PostgreSQL and SQLite alike, as psql with
// AUTOCOMMIT off).
TEST_P(DriverTransactionTest, ATypedEndInManualModeLeavesTheNextStatementsInATransaction) {
    const std::pair<const char*, odbc::TTransactionEnd> ends[] = {
        {"COMMIT", odbc::TTransactionEnd::Committed}, {"end", odbc::TTransactionEnd::Committed},
        {"rollback", odbc::TTransactionEnd::RolledBack}, {"-- x\nROLLBACK TRANSACTION", odbc::TTransactionEnd::RolledBack},
    };
    for (const auto& [end, how] : ends) {
        SCOPED_TRACE(end);
        S->Run("delete from " + Table);
        S->Ends.clear();
        EXPECT_EQ(S->Command("Begin"), "トランザクションをスタートしました。\r\n");
        S->Run("insert into " + Table + " values (1)", TSQLKind::Insert);
        EXPECT_EQ(S->Fails(end), "(no error)");
        EXPECT_EQ(S->Ends, std::vector<odbc::TTransactionEnd>{how});
        S->Run("insert into " + Table + " values (2)", TSQLKind::Insert);
        EXPECT_EQ(S->Command("RollBack"), "ロールバックしました。\r\n");
        EXPECT_EQ(S->Command("Begin"), "トランザクションをスタートしました。\r\n");
        S->Run("insert into " + Table + " values (3)", TSQLKind::Insert);
        EXPECT_EQ(S->Command("RollBack"), "ロールバックしました。\r\n");
        Session other(Conn);
        EXPECT_EQ(other.Ids(Table), how == odbc::TTransactionEnd::Committed ? "1" : "");
    }
}

// #Begin over a transaction the user typed BEGIN for rolls it back and says
// so, as it does for its own: the statements after it are in the new
// transaction, which #Commit commits.
TEST_P(DriverTransactionTest, BeginOverATypedTransactionRollsItBack) {
    S->Run("begin");
    S->Run("insert into " + Table + " values (1)", TSQLKind::Insert);
    S->Ends.clear();
    EXPECT_EQ(S->Command("Begin"), "ロールバックしました。\r\nトランザクションをスタートしました。\r\n");
    EXPECT_EQ(S->Ends, std::vector<odbc::TTransactionEnd>{odbc::TTransactionEnd::RolledBack});
    S->Run("insert into " + Table + " values (2)", TSQLKind::Insert);
    EXPECT_EQ(S->Command("Commit"), "コミットしました。\r\n");
    S->Run("insert into " + Table + " values (3)", TSQLKind::Insert);
    Session other(Conn);
    EXPECT_EQ(other.Ids(Table), "2,3");
}

// SQLite ends the window's own transaction on a conflict that rolls back (a
// table's ON CONFLICT ROLLBACK, INSERT OR ROLLBACK, a trigger's
// RAISE(ROLLBACK)): the failing statement says so, the windows hear it, and
// the statements after it are in a new transaction again.
TEST(DriverTransactionSqlite, AConflictThatRollsBackTheManualTransactionIsSaid) {
    const std::string conn = dbtest::ConnFor(Db::SQLite, "txconflict");
    Session s(conn);
    s.Run("create table cr (id integer primary key on conflict rollback)");
    s.Run("create table plain (id integer primary key)");
    s.Run("create table trig (id integer)");
    s.Run("create trigger trig_no before insert on trig when new.id = 9 begin select raise(rollback, 'no'); end");
    const std::pair<const char*, const char*> cases[] = {
        {"cr", "insert into cr values (1)"},
        {"plain", "insert or rollback into plain values (1)"},
        {"trig", "insert into trig values (9)"},
    };
    for (const auto& [table, failing] : cases) {
        SCOPED_TRACE(failing);
        s.Ends.clear();
        s.Run(std::string("delete from ") + table);
        s.Command("Begin");
        s.Run(std::string("insert into ") + table + " values (1)", TSQLKind::Insert);
        s.Run(std::string("insert into ") + table + " values (2)", TSQLKind::Insert);
        const std::string error = s.Fails(failing);
        EXPECT_NE(error.find(kEnded), std::string::npos) << error;
        EXPECT_EQ(s.Ends, std::vector<odbc::TTransactionEnd>{odbc::TTransactionEnd::ServerEnded});
        s.Run(std::string("insert into ") + table + " values (3)", TSQLKind::Insert);
        EXPECT_EQ(s.Command("RollBack"), "ロールバックしました。\r\n");
        Session other(conn);
        EXPECT_EQ(other.Ids(table), "") << "the row after it waited for the rollback";
    }
}

// SQLite: a commit that finds the file locked by another connection keeps
// the transaction, so that trying again commits it.
TEST(DriverTransactionSqlite, ACommitThatMeetsALockKeepsTheTransaction) {
    const std::string conn = dbtest::ConnFor(Db::SQLite, "txlockcommit") + ";Timeout=100";
    Session s(conn);
    s.Run("create table k (id integer primary key)");
    s.Command("Begin");
    s.Run("insert into k values (1)", TSQLKind::Insert);
    {
        Session reader(conn);
        reader.Run("begin");
        reader.Ids("k");   // a read transaction holds the file
        bool ok = true;
        const std::string said = s.Command("Commit", &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(said.find("ロックしています"), std::string::npos) << said;
        EXPECT_EQ(said.find("コミットできませんでした"), std::string::npos) << said;
        EXPECT_TRUE(s.Driver.DataModule->ADOConnection1->InTransaction());
        reader.Run("rollback");
    }
    EXPECT_EQ(s.Command("Commit"), "コミットしました。\r\n");
    Session other(conn);
    EXPECT_EQ(other.Ids("k"), "1");
}

// SQLite ignores PRAGMA foreign_keys inside a transaction: in manual-commit
// mode (which always keeps one open) and in a typed transaction the message
// says the setting did not change; in auto-commit mode it is set as usual.
TEST(DriverTransactionSqlite, ForeignKeysInsideTheTransactionSaysItHasNoEffect) {
    Session s(dbtest::ConnFor(Db::SQLite, "txpragma"));
    const char* const ignored = "PRAGMA foreign_keys は開いているトランザクションの中では効果がなく、設定は変わっていません";
    const char* spellings[] = {"PRAGMA foreign_keys = ON", "pragma main.foreign_keys(1)", "/* x */ Pragma Foreign_Keys=1;"};
    for (const char* sql : spellings) {
        SCOPED_TRACE(sql);
        s.Command("Begin");
        EXPECT_NE(s.Run(sql).find(std::string(ignored) + "（手動コミットモードではトランザクションが常に開いています）"),
                  std::string::npos);
        s.Command("RollBack");
        s.Run("begin");
        EXPECT_NE(s.Run(sql).find(ignored), std::string::npos);
        s.Run("rollback");
        EXPECT_EQ(s.Run(sql).find(ignored), std::string::npos);
        std::unique_ptr<TDataSet> ds;
        s.Run("pragma foreign_keys", TSQLKind::Query, &ds);
        EXPECT_EQ(ds->Fields(0).AsString(), "1");
        s.Run("pragma foreign_keys = off");
    }
    EXPECT_EQ(s.Run("pragma foreign_keys").find(ignored), std::string::npos);
}

// PostgreSQL: a query whose error comes after its first block of 10,000
// rows, while the driver reads it through a cursor, run as a query and as a
// statement of unknown kind, in manual-commit mode, in a typed transaction
// and in auto-commit mode, with the layer's keys and with a smaller block of
// the user's own:
// only the query is undone, and the connection goes on.
TEST(DriverTransactionPg, AQueryFailingAfterItsFirstBlockUndoesOnlyItself) {
    DBTEST_REQUIRE_PG();
    const std::string keys[] = {"", ";UseDeclareFetch=1;Fetch=100"};
    const std::string table = dbtest::UniqueName("txblock");
    {
        Session s(dbtest::PgConn());
        s.Run("create table " + table + " (id integer primary key)");
    }
    for (const std::string& key : keys) {
        Session s(dbtest::PgConn() + key);
        for (const TSQLKind kind : {TSQLKind::Query, TSQLKind::Other}) {
            for (const char* mode : {"manual", "typed", "auto"}) {
                SCOPED_TRACE(key + " " + mode + (kind == TSQLKind::Query ? " query" : " other"));
                s.Run("delete from " + table);
                if (std::string(mode) == "manual") s.Command("Begin");
                if (std::string(mode) == "typed") s.Run("begin");
                s.Run("insert into " + table + " values (1)", TSQLKind::Insert);
                std::string error = "(no error)";
                try {
                    s.Run("SELECT 10/(10500-g) FROM generate_series(1,11000) g", kind);
                } catch (const std::exception& e) {
                    error = e.what();
                }
                EXPECT_NE(error.find("division by zero"), std::string::npos) << error;
                EXPECT_EQ(error.find(kEnded), std::string::npos) << error;
                s.Run("insert into " + table + " values (2)", TSQLKind::Insert);
                if (std::string(mode) == "manual") {
                    EXPECT_EQ(s.Command("Commit"), "コミットしました。\r\n");
                } else if (std::string(mode) == "typed") {
                    EXPECT_EQ(s.Fails("commit"), "(no error)");
                }
                Session other(dbtest::PgConn());
                EXPECT_EQ(other.Ids(table), "1,2");
            }
        }
        EXPECT_TRUE(s.Ended.empty());
    }
    Session s(dbtest::PgConn());
    s.Run("drop table " + table);
}
