// The transaction against a reference, on sequences of statements made from
// fixed seeds: statements that succeed and fail, typed BEGIN, COMMIT,
// ROLLBACK, END, SAVEPOINT, RELEASE and ROLLBACK TO (valid and not), #Begin,
// #Commit and #RollBack as "明示コミット" and "明示ロールバック" run them, a
// query failing after 10,000 rows (PostgreSQL), in manual-commit and
// auto-commit mode. Each sequence runs through the driver (the program's own
// code) and through the reference: psql with AUTOCOMMIT off (in manual-commit
// mode) and ON_ERROR_ROLLBACK on, or the sqlite3 shell. What is committed at
// the end must be the same, and every "コミットしました。" must leave committed
// what the connection saw just before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "AdoTestUtil.h"
#include "DataSet.h"
#include "DbTestUtil.h"
#include "SysUtils.h"
#include "TestUtil.h"
#include "U_ADODriver.h"

namespace {

using adotest::FakeCommand;
using dbtest::Db;

enum class Op {
    Insert, InsertDuplicate, SyntaxError, Begin, Commit, Rollback, End, Savepoint, Release, RollbackTo,
    ReleaseNoSuch, RollbackToNoSuch, FetchFails, TextCommits, HashBegin, HashCommit, HashRollBack,
};

struct Step {
    Op Kind;
    int Id;   // the row an insert writes
};

// A sequence of a seed: manual-commit mode has the window's commands, both
// databases the typed statements; PostgreSQL also a fetch that fails late.
std::vector<Step> MakeSequence(unsigned seed, bool manual, bool pg) {
    std::mt19937 rng(seed);
    std::vector<Op> ops = {Op::Insert, Op::Insert, Op::Insert, Op::InsertDuplicate, Op::SyntaxError, Op::Begin,
                           Op::Commit, Op::Rollback, Op::End, Op::Savepoint, Op::Release, Op::RollbackTo,
                           Op::ReleaseNoSuch, Op::RollbackToNoSuch};
    // the SQLite driver runs the first statement of a text only
    if (pg) ops.insert(ops.end(), {Op::FetchFails, Op::TextCommits});
    if (manual) ops.insert(ops.end(), {Op::HashBegin, Op::HashCommit, Op::HashCommit, Op::HashRollBack});
    std::vector<Step> out;
    const int n = 6 + static_cast<int>(rng() % 12);
    int id = 1;
    for (int i = 0; i < n; ++i) {
        const Op k = ops[rng() % ops.size()];
        out.push_back({k, id});
        id += 2;
    }
    return out;
}

// The statement of a step for table t; empty for the window's commands.
std::string Sql(const Step& s, const std::string& t) {
    const std::string id = std::to_string(s.Id);
    switch (s.Kind) {
    case Op::Insert: return "insert into " + t + " values (" + id + ")";
    case Op::InsertDuplicate: return "insert into " + t + " values (0)";
    case Op::SyntaxError: return "insert into " + t + " valus (" + id + ")";
    case Op::Begin: return "begin";
    case Op::Commit: return "commit";
    case Op::Rollback: return "rollback";
    case Op::End: return "end";
    case Op::Savepoint: return "savepoint a";
    case Op::Release: return "release savepoint a";
    case Op::RollbackTo: return "rollback to savepoint a";
    case Op::ReleaseNoSuch: return "release savepoint nosuch";
    case Op::RollbackToNoSuch: return "rollback to savepoint nosuch";
    case Op::FetchFails: return "select 10/(10500-g) from generate_series(1,11000) g";
    case Op::TextCommits:
        return "insert into " + t + " values (" + id + "); commit; insert into " + t + " values (" +
               std::to_string(s.Id + 1) + ")";
    default: return std::string();
    }
}

std::string Describe(const std::vector<Step>& seq) {
    std::string out;
    for (const Step& s : seq) {
        const std::string sql = Sql(s, "t");
        out += (sql.empty() ? std::string(s.Kind == Op::HashBegin ? "#Begin" : s.Kind == Op::HashCommit ? "明示コミット"
                                                                                                     : "明示ロールバック")
                            : sql) +
               "; ";
    }
    return out;
}

struct Program {
    TADODriver Driver;
    explicit Program(const std::string& conn) { Driver.ConnectByConnectionString(conn, "test"); }
    std::string Run(const std::string& sql, TSQLKind kind = TSQLKind::Other, std::unique_ptr<TDataSet>* out = nullptr) {
        std::unique_ptr<TDataSet> ds;
        std::string msg;
        try {
            Driver.Execute(nullptr, sql, kind, ds, msg);
        } catch (const std::exception& e) {
            return std::string("ERROR:") + e.what();
        }
        if (out) *out = std::move(ds);
        return msg;
    }
    std::string Command(const std::string& name) {
        FakeCommand c(name, "");
        bool handled = false;
        try {
            Driver.HandleCommand(nullptr, c, handled);
            return c.Output.Text();
        } catch (const std::exception& e) {
            return std::string("ERROR:") + e.what();
        }
    }
    std::string Ids(const std::string& table) {
        std::unique_ptr<TDataSet> ds;
        const std::string said = Run("select id from " + table + " order by id", TSQLKind::Query, &ds);
        if (!ds) return said;
        std::string out;
        for (ds->First(); !ds->Eof(); ds->Next()) out += (out.empty() ? "" : ",") + ds->Fields(0).AsString();
        return out;
    }
};

// The value of key in an ODBC connection string.
std::string Key(const std::string& conn, const std::string& key) {
    size_t from = 0;
    while (from <= conn.size()) {
        size_t to = conn.find(';', from);
        if (to == std::string::npos) to = conn.size();
        const std::string part = conn.substr(from, to - from);
        from = to + 1;
        const size_t eq = part.find('=');
        if (eq != std::string::npos && sys::SameText(sys::Trim(part.substr(0, eq)), key))
            return sys::Trim(part.substr(eq + 1));
    }
    return std::string();
}

// Runs a script through a shell command; its output is not looked at (the
// sqlite3 shell ends with 1 when a statement failed).
void RunShell(const std::string& command, const std::string& script) {
    const std::string file = testutil::TempFolder("txdiff") + dbtest::UniqueName("ref") + ".sql";
    {
        std::ofstream f(file, std::ios::binary);
        f << script;
    }
    const int status = std::system((command + " < '" + file + "' > /dev/null 2>&1").c_str());
    ASSERT_TRUE(status == 0 || status == 256) << command << ": " << status;
    std::remove(file.c_str());
}

class TransactionDifferential : public ::testing::TestWithParam<Db> {};

TEST_P(TransactionDifferential, WhatIsCommittedMatchesTheReference) {
    const bool pg = GetParam() == Db::PostgreSQL;
    if (pg) DBTEST_REQUIRE_PG();
    const std::string conn = dbtest::ConnFor(GetParam(), "diff");
    const std::string refFile = pg ? std::string() : Key(conn, "Database") + ".ref";
    std::string shell;
    if (pg) {
        const std::string c = dbtest::PgConn();
        shell = "PGPASSWORD='" + Key(c, "PWD") + "' psql -X -q -h " + Key(c, "SERVER") + " -p " + Key(c, "PORT") +
                " -U " + Key(c, "UID") + " -d " + Key(c, "DATABASE");
    } else {
        shell = "sqlite3 '" + refFile + "'";
    }
    Program setup(conn);
    const std::string refConn = pg ? conn : "DRIVER=SQLite3;Database=" + refFile;
    Program refReader(refConn);
    int sequences = 0;
    for (const bool manual : {true, false}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            const std::vector<Step> seq = MakeSequence(seed, manual, pg);
            SCOPED_TRACE(std::string(manual ? "manual-commit, " : "auto-commit, ") + "seed " + std::to_string(seed) +
                         ": " + Describe(seq));
            const std::string mine = dbtest::UniqueName("dm"), ref = dbtest::UniqueName("dr");
            setup.Run("create table " + mine + " (id integer primary key)");
            setup.Run("insert into " + mine + " values (0)", TSQLKind::Insert);
            refReader.Run("create table " + ref + " (id integer primary key)");
            refReader.Run("insert into " + ref + " values (0)", TSQLKind::Insert);
            {
                Program p(conn);
                if (manual) p.Command("Begin");
                for (const Step& s : seq) {
                    if (s.Kind == Op::HashCommit) {
                        const std::string seen = p.Ids(mine);
                        const std::string said = p.Command("Commit");
                        if (said == "コミットしました。\r\n") {
                            EXPECT_EQ(setup.Ids(mine), seen) << "what the commit said";
                        }
                        p.Command("Begin");
                    } else if (s.Kind == Op::HashRollBack) {
                        p.Command("RollBack");
                        p.Command("Begin");
                    } else if (s.Kind == Op::HashBegin) {
                        p.Command("Begin");
                    } else {
                        p.Run(Sql(s, mine));
                    }
                }
            }
            std::string script;
            if (pg) script += "\\set ON_ERROR_ROLLBACK on\n" + std::string(manual ? "\\set AUTOCOMMIT off\n" : "");
            else if (manual) script += "BEGIN;\n";
            // the window's commands, and a typed end in manual-commit mode, as the reference says them
            const std::string next = pg ? "" : " BEGIN;";
            for (const Step& s : seq) {
                if (s.Kind == Op::HashCommit) {
                    script += "COMMIT;" + next + "\n";
                } else if (s.Kind == Op::HashRollBack || s.Kind == Op::HashBegin) {
                    script += "ROLLBACK;" + next + "\n";
                } else if (manual && !pg && (s.Kind == Op::Commit || s.Kind == Op::Rollback || s.Kind == Op::End)) {
                    script += Sql(s, ref) + ";" + next + "\n";
                } else if (s.Kind == Op::TextCommits) {
                    // one text, sent as one query as the program sends it
                    std::string text = Sql(s, ref);
                    for (size_t at; (at = text.find("; ")) != std::string::npos;) text.replace(at, 2, " \\; ");
                    script += text + ";\n";
                } else {
                    script += Sql(s, ref) + ";\n";
                }
            }
            RunShell(shell, script);
            EXPECT_EQ(setup.Ids(mine), refReader.Ids(ref));
            setup.Run("drop table " + mine);
            refReader.Run("drop table " + ref);
            ++sequences;
        }
    }
    EXPECT_EQ(sequences, 80);
}

INSTANTIATE_TEST_SUITE_P(Both, TransactionDifferential, ::testing::Values(Db::SQLite, Db::PostgreSQL), dbtest::DbName);

}  // namespace
