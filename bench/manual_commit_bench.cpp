// Small statements on PostgreSQL in manual-commit mode (inside #Begin ...
// #Commit, where each statement is a step with a savepoint of its own)
// against the same statements in auto-commit mode, through the program's
// driver (TADODriver and the ODBC layer), each side in a fresh process, the
// sides taking turns. Cold: the first 20 statements of a process; warm: the
// N after them.
// Usage: manual_commit_bench CONNECTION_STRING N RUNS [smoke]
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include "BenchTiming.h"
#include "DataSet.h"
#include "U_ADODriver.h"
#include "StringList.h"
#include "U_CommandInterface.h"
#include "U_DriverInterface.h"

namespace {

void Exec(TADODriver& d, const std::string& sql, TSQLKind kind) {
    std::unique_ptr<TDataSet> ds;
    std::string msg;
    d.Execute(nullptr, sql, kind, ds, msg);
}

class TCommand : public TCommandInterface {
public:
    explicit TCommand(std::string name) : FName(std::move(name)) {}
    std::string GetCommandName() const override { return FName; }
    void GetParams(TParamsArr& p) const override { p = FParams; }
    int GetMaxParamCount() const override { return 256; }
    TStringList& GetOutput() override { return FOut; }
    void GetTitle(std::string& S) const override { S.clear(); }
    void SetTitle(const std::string&) override {}
    TStringList& GetHelp() override { return FHelp; }
    bool GetSucceeded() const override { return true; }
    void SetSucceeded(bool) override {}
    void Execute() override {}

private:
    std::string FName;
    TParamsArr FParams;
    TStringList FOut, FHelp;
};

void Command(TADODriver& d, const char* name) {
    TCommand c(name);
    bool handled = false;
    d.HandleCommand(nullptr, c, handled);
}

// One side: connect, COLD statements, then N; returns wall and CPU of the cold ones, then of the N.
std::vector<double> Side(const std::string& conn, const std::string& table, int n, bool manual) {
    TADODriver d;
    d.ConnectByConnectionString(conn, "bench");
    if (manual) Command(d, "Begin");
    int id = manual ? 1000000 : 0;
    const auto run = [&](int count) {
        return bench::Measure([&] {
            for (int i = 0; i < count; ++i)
                Exec(d, "insert into " + table + " values (" + std::to_string(++id) + ", 'x')", TSQLKind::Insert);
        });
    };
    const bench::Sample cold = run(20);
    const bench::Sample warm = run(n);
    if (manual) Command(d, "Commit");
    return {cold.Wall, cold.Cpu, warm.Wall, warm.Cpu};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: manual_commit_bench CONNECTION_STRING N RUNS [smoke]\n");
        return 2;
    }
    const std::string conn = argv[1];
    const int n = std::atoi(argv[2]), runs = std::atoi(argv[3]);
    const bool smoke = argc > 4 && std::string(argv[4]) == "smoke";
    const std::string table = "bench_manual_" + std::to_string(getpid());
    {
        TADODriver d;
        d.ConnectByConnectionString(conn, "bench");
        Exec(d, "create table " + table + " (id integer primary key, v text)", TSQLKind::Other);
    }
    const auto turns = bench::TakeTurns(runs, {[&] { return Side(conn, table, n, true); },
                                               [&] { return Side(conn, table, n, false); }});
    {
        TADODriver d;
        d.ConnectByConnectionString(conn, "bench");
        Exec(d, "drop table " + table, TSQLKind::Other);
    }
    bench::Table t(std::to_string(n) + " small INSERTs on PostgreSQL through the program's driver: manual-commit mode "
                   "(#Begin ... #Commit, a savepoint step per statement) against auto-commit mode",
                   runs, smoke);
    const bench::Series coldManual = bench::SeriesOf("manual-commit", turns[0], 0);
    const bench::Series coldAuto = bench::SeriesOf("auto-commit", turns[1], 0);
    const bench::Series warmManual = bench::SeriesOf("manual-commit", turns[0], 2);
    const bench::Series warmAuto = bench::SeriesOf("auto-commit", turns[1], 2);
    t.Case("cold (first 20)", coldManual, {&coldAuto});
    t.Case("warm (" + std::to_string(n) + ")", warmManual, {&warmAuto});
    t.Aim("warm manual-commit / auto-commit at most 1.1 in wall and CPU (median)");
    return 0;
}
