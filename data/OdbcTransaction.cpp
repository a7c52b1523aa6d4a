// The transaction of a connection: the one place that changes what the
// layer knows of it (TOdbcConnection::FTxn), checks it with the server after
// anything that may have changed it (a failure, a statement of the user's
// that ends or marks it, a commit's answer), and tells every end of it
// through OnTransactionEnded.
//
// On PostgreSQL each statement inside the transaction runs in a savepoint of
// its own (a step), so that a failure undoes only itself, as psql does with
// ON_ERROR_ROLLBACK: a statement that ends the transaction runs without one,
// as does SET TRANSACTION as the transaction's first statement (which a
// savepoint would refuse); one that sets, releases or rolls back to a
// savepoint of the user's keeps the step's savepoint below its own when it
// succeeds. A step's savepoint is released together with the next step's
// savepoint, in one round trip.
#include "OdbcConnection.h"

#include "AppException.h"
#include "OdbcQueryParts.h"
#include "OdbcSqlText.h"
#include "OdbcText.h"

using odbc::TTransactionEnd;
using odbc::TTxnStatement;

namespace {
const char* const kEnded =
    "このエラーでトランザクションが終了しました。それまでの変更はすべて取り消されています（ロールバックされました）。";
const char* const kCommitFailed =
    "コミットできませんでした。トランザクションの変更はすべてロールバックされました（コミットされていません）。";
const char* const kPrepareFailed =
    "トランザクションを準備できませんでした。トランザクションの変更はすべてロールバックされました（コミットされていません）。";

bool EndsTransaction(TTxnStatement k) {
    return k == TTxnStatement::Commit || k == TTxnStatement::Rollback || k == TTxnStatement::Prepare ||
           k == TTxnStatement::CommitChain || k == TTxnStatement::RollbackChain;
}

TTransactionEnd EndOf(TTxnStatement k) {
    return k == TTxnStatement::Commit || k == TTxnStatement::CommitChain ? TTransactionEnd::Committed
                                                                         : TTransactionEnd::RolledBack;
}

const std::string& NoSql() {
    static const std::string none;
    return none;
}
}  // namespace

// ---- what the layer knows, and what it tells

void TOdbcConnection::Forget() {
    FTxn.Changed = false;
    FTxn.Ran = false;
    FTxn.Pending = false;
}

void TOdbcConnection::Ended(TTransactionEnd How) {
    if (OnTransactionEnded) {
        const auto told = OnTransactionEnded;   // the handler may replace it
        told(How);
    }
}

void TOdbcConnection::TransactionGone(bool Lost) {
    if (Lost) {
        FLost = true;
        FTxn.Typed = false;
    }
    Forget();
    Ended(Lost ? TTransactionEnd::Lost : TTransactionEnd::ServerEnded);
}

void TOdbcConnection::StatementEnded(TTransactionEnd How) {
    Forget();
    if (FTxn.Level > 0)
        DriverInStep();
    else
        FTxn.Typed = false;
    Ended(How);
}

void TOdbcConnection::DriverInStep() {
    if (!FDbc || FLost) return;
    if (FSqlite) {
        // The SQLite driver still takes its transaction for open, and would
        // run every later statement on its own (its rollback of a
        // transaction SQLite has not got fails and leaves it so). A BEGIN
        // gives it one to end: the layer's, or, when the driver had none
        // open, the driver's own that it opens before the BEGIN (which then
        // fails); its rollback ends that one and clears it.
        RunOwn("BEGIN");
        SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
        return;
    }
    // the PostgreSQL driver opens the next transaction with the next statement
    SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
}

bool TOdbcConnection::SqliteTransactionStands() {
    if (!RunOwn("BEGIN")) return true;
    RunOwn("ROLLBACK");
    return false;
}

void TOdbcConnection::EndStopped() {
    // in auto-commit mode the driver has no transaction of its own to end: the server's is ended by name
    if (FTxn.Level > 0)
        SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
    else
        RunOwn("ROLLBACK");
    FTxn.Typed = false;
    TransactionGone(false);
}

void TOdbcConnection::RaiseChangesLost(const char* Operation, const std::string& Said) {
    FTxn.Level = 0;
    FTxn.Own = false;
    Forget();
    std::string text = std::string("接続が切断されているため、") + Operation +
                       "できません。トランザクションの変更は接続とともに失われました（コミットされていません）。再接続してください。";
    if (!Said.empty()) text += "\r\n" + Said;
    throw EOdbcError(text, "08003", 0);
}

bool TOdbcConnection::AskChangesToRollBack() {
    if (!Connected() || FLost || !FTxn.Changed || (FTxn.Level == 0 && !FTxn.Typed)) return false;
    if (!FPostgreSql) return true;
    // a transaction gets its id from the server with its first write; the
    // errors of the question are no news to the windows: it is asked apart
    odbc::TStmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &st.H))) return true;
    static const char kWrote[] = "SELECT CASE WHEN txid_current_if_assigned() IS NULL THEN 0 ELSE 1 END";
    SQLINTEGER wrote = 1;
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLExecDirect(st.H, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kWrote)), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLFetch(st.H)) || !SQL_SUCCEEDED(SQLGetData(st.H, 1, SQL_C_SLONG, &wrote, 0, &ind)) ||
        ind == SQL_NULL_DATA)
        return true;
    return wrote != 0;
}

// ---- the user's transaction

void TOdbcConnection::SetAutoCommit(bool on) {
    SQLRETURN r = SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(r)) RaiseError(SQL_HANDLE_DBC, FDbc, "トランザクションの設定");
}

void TOdbcConnection::BeginTrans() {
    if (!Connected()) throw EDatabaseError("データベースに接続していません。");
    if (FTxn.Level > 0) throw EDatabaseError("トランザクションは既に開始されています。");
    if (FTxn.Typed) RollbackTrans();
    SetAutoCommit(false);
    FTxn.Level = 1;
    FTxn.Own = false;
    Forget();
}

void TOdbcConnection::BeginOwnTrans() {
    BeginTrans();
    FTxn.Own = true;
}

void TOdbcConnection::CommitTrans() {
    if (!Connected()) throw EDatabaseError("データベースに接続していません。");
    if (FTxn.Level == 0) throw EDatabaseError("トランザクションが開始されていません。");
    const bool own = FTxn.Own;
    // the driver may answer a commit on a connection it knows is gone with success
    if (FLost) RaiseChangesLost("コミット", std::string());
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_COMMIT);
    if (!SQL_SUCCEEDED(r)) {
        bool lost = false;
        EOdbcError e = ErrorOf(SQL_HANDLE_DBC, FDbc, "コミット", lost);
        if (lost && !FLost) TransactionGone(true);
        if (FLost) RaiseChangesLost("コミット", e.Message);
        // SQLite keeps a transaction whose commit found the file locked:
        // it stays open, so that the commit can be tried again
        if (FSqlite && SqliteTransactionStands()) {
            WordLocked(e);
            throw e;
        }
        // a commit that failed ended the transaction: nothing of it was committed
        DriverInStep();
        FTxn.Level = 0;
        FTxn.Own = false;
        FTxn.Typed = false;
        Forget();
        SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        if (!own) Ended(TTransactionEnd::RolledBack);
        e.Message = std::string(kCommitFailed) + "\r\n" + e.Message;
        throw e;
    }
    FTxn.Level = 0;
    FTxn.Own = false;
    FTxn.Typed = false;
    Forget();
    SetAutoCommit(true);
    if (!own) Ended(TTransactionEnd::Committed);
}

void TOdbcConnection::RollbackTrans() {
    if (!Connected()) throw EDatabaseError("データベースに接続していません。");
    if (FTxn.Level == 0 && FTxn.Typed) {
        // the transaction the user typed BEGIN for
        if (FLost) RaiseChangesLost("ロールバック", std::string());
        std::string error;
        const bool done = RunOwn("ROLLBACK", &error);
        FTxn.Typed = false;
        Forget();
        if (FLost) RaiseChangesLost("ロールバック", error);
        Ended(TTransactionEnd::RolledBack);
        if (!done) throw EDatabaseError(error);
        return;
    }
    if (FTxn.Level == 0) throw EDatabaseError("トランザクションが開始されていません。");
    const bool own = FTxn.Own;
    if (FLost) RaiseChangesLost("ロールバック", std::string());
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
    FTxn.Level = 0;
    FTxn.Own = false;
    FTxn.Typed = false;
    Forget();
    if (!SQL_SUCCEEDED(r)) {
        SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        try {
            RaiseError(SQL_HANDLE_DBC, FDbc, "ロールバック");
        } catch (const EOdbcError& e) {
            if (FLost) RaiseChangesLost("ロールバック", e.Message);
            if (!own) Ended(TTransactionEnd::RolledBack);
            throw;
        }
    }
    SetAutoCommit(true);
    if (!own) Ended(TTransactionEnd::RolledBack);
}

void TOdbcConnection::EndOwnTrans(bool Commit) {
    if (!FTxn.Own) return;
    if (Commit)
        CommitTrans();
    else
        RollbackTrans();
}

// ---- steps

TOdbcConnection::TStep::TStep(TOdbcConnection& Conn) : TStep(Conn, NoSql()) {}

TOdbcConnection::TStep::TStep(TOdbcConnection& Conn, const std::string& Sql) : FConn(Conn), FSql(Sql) {
    const bool outer = FConn.FTxn.StepDepth == 0;
    ++FConn.FTxn.StepDepth;
    if (!outer || !FConn.Connected() || FConn.FLost) return;
    const TTxnStatement kind = Sql.empty() ? TTxnStatement::Other : odbc::TransactionStatement(Sql);
    FKind = static_cast<int>(kind);
    FInside = FConn.InTransaction() || FConn.FTxn.Typed;
    if (!FConn.FPostgreSql) {
        FProbe = FConn.FSqlite && FInside;
        return;
    }
    if (!FInside) {
        FOutside = true;
        return;
    }
    // a statement that ends the transaction takes its savepoint with it
    if (EndsTransaction(kind)) return;
    if (kind == TTxnStatement::SetCharacteristics && !FConn.FTxn.Ran) {
        FFirst = true;
        return;
    }
    std::string error, state;
    // the last step's savepoint goes in the same round trip
    const bool pending = FConn.FTxn.Pending;
    FConn.FTxn.Pending = false;
    if (FConn.RunOwn(pending ? "RELEASE SAVEPOINT zintavor_step;SAVEPOINT zintavor_step" : "SAVEPOINT zintavor_step",
                     &error, &state)) {
        FSet = true;
        return;
    }
    if (state == "25P01" && !FConn.InTransaction()) {
        // the typed transaction had ended unseen (by a statement among several in one text): auto-commit mode
        FConn.FTxn.Typed = false;
        FInside = false;
        FOutside = true;
        return;
    }
    --FConn.FTxn.StepDepth;
    FOpen = false;
    if (FConn.FLost) ThrowLost(error);
    // a transaction that an error has already stopped takes no savepoint: it can only be ended
    FConn.EndStopped();
    throw EDatabaseError("トランザクションはエラーで止まっていたため、ロールバックしました（それまでの変更は取り消されています）。"
                         "文は実行していません。");
}

// The connection went while the step's own savepoint statement ran: the
// transaction went with it, which the message says right after the loss.
void TOdbcConnection::TStep::ThrowLost(std::string Error) {
    const std::string lost = odbc::kLost;
    Error.insert(Error.compare(0, lost.size(), lost) == 0 ? lost.size() : 0, odbc::kLostInTransaction);
    throw EOdbcError(Error, "08S01", 0);
}

TOdbcConnection::TStep::~TStep() {
    if (FOpen) app::Guard([this] { Undo(nullptr); });
}

void TOdbcConnection::TStep::Done() {
    if (!FOpen) return;
    FOpen = false;
    --FConn.FTxn.StepDepth;
    const TTxnStatement kind = static_cast<TTxnStatement>(FKind);
    if (FConn.FLost) return;
    if (kind == TTxnStatement::Begin && !FInside) {
        // in auto-commit mode the user's BEGIN opens a transaction of the user's
        FConn.FTxn.Typed = true;
        FConn.Forget();
        return;
    }
    if (FInside && EndsTransaction(kind)) {
        if (kind == TTxnStatement::CommitChain || kind == TTxnStatement::RollbackChain) {
            // the next transaction opened at once
            FConn.Forget();
            FConn.Ended(EndOf(kind));
        } else {
            FConn.StatementEnded(EndOf(kind));
        }
        return;
    }
    if (FInside) {
        FConn.FTxn.Changed = true;
        FConn.FTxn.Ran = true;
    }
    if (!FSet) return;
    FSet = false;
    // a savepoint of the user's set, released or rolled back to took the step's with it, or stands above it
    if (kind == TTxnStatement::Savepoint || kind == TTxnStatement::Release || kind == TTxnStatement::RollbackTo) return;
    const TTxnStatement ended = odbc::LastTransactionEnd(FSql);
    if (ended == TTxnStatement::Other) {
        // released with the next step's savepoint, or with the transaction's end
        FConn.FTxn.Pending = true;
        return;
    }
    // a COMMIT or ROLLBACK among the statements of the text ended the
    // transaction, and the savepoint with it: nothing was undone
    if (ended == TTxnStatement::CommitChain || ended == TTxnStatement::RollbackChain) {
        FConn.Forget();
        FConn.Ended(EndOf(ended));
    } else {
        FConn.StatementEnded(EndOf(ended));
    }
}

void TOdbcConnection::TStep::Failed(EDatabaseError& E) {
    if (!FOpen) return;
    Undo(&E.Message);
}

void TOdbcConnection::TStep::Undo(std::string* Said) {
    FOpen = false;
    --FConn.FTxn.StepDepth;
    const TTxnStatement kind = static_cast<TTxnStatement>(FKind);
    // SQLite undoes no more than the failing statement: what a text of
    // several ran before it stays in the transaction
    if (!FConn.FPostgreSql && FInside) FConn.FTxn.Changed = true;
    // a connection that has gone took the transaction with it (the error that found it said so)
    if (FConn.FLost) return;
    if (FProbe) {
        // SQLite keeps its transaction through most failures, not all (OR
        // ROLLBACK, RAISE(ROLLBACK), a full disk, a COMMIT that failed)
        const bool ran = FConn.FTxn.Ran;
        FConn.FTxn.Ran = true;
        if (FConn.SqliteTransactionStands()) return;
        // manual-commit mode: the driver still takes its transaction for open
        if (FConn.FTxn.Level > 0) FConn.DriverInStep();
        FConn.FTxn.Typed = false;
        if (!ran && kind != TTxnStatement::Commit) {
            // nothing had run in it: nothing was lost
            FConn.FTxn.Ran = false;
            return;
        }
        FConn.TransactionGone(false);
        if (Said) *Said += std::string("\r\n") + (kind == TTxnStatement::Commit ? kCommitFailed : kEnded);
        return;
    }
    if (FInside && (kind == TTxnStatement::Commit || kind == TTxnStatement::Prepare)) {
        // PostgreSQL ends the transaction with a COMMIT (or PREPARE TRANSACTION) that fails
        FConn.StatementEnded(TTransactionEnd::RolledBack);
        if (Said) *Said = std::string(kind == TTxnStatement::Commit ? kCommitFailed : kPrepareFailed) + "\r\n" + *Said;
        return;
    }
    if (FOutside) {
        // Outside a transaction of the user's, the driver runs a query in a
        // transaction of its own (to read it through a cursor), which the
        // error has stopped and the driver leaves so: it is ended. (SET LOCAL
        // fails only in a stopped transaction and changes nothing.)
        if (!FConn.RunOwn("SET LOCAL zintavor.step = 0") && !FConn.FLost) FConn.RunOwn("ROLLBACK");
        return;
    }
    if (FFirst) {
        // SET TRANSACTION failed as the first statement: the transaction the
        // error stopped held nothing yet; it is opened anew
        if (FConn.FTxn.Level > 0) {
            SQLEndTran(SQL_HANDLE_DBC, FConn.FDbc, SQL_ROLLBACK);
        } else if (FConn.RunOwn("ROLLBACK")) {
            FConn.RunOwn("BEGIN");
        }
        return;
    }
    if (!FSet) return;
    FSet = false;
    FConn.FTxn.Ran = true;
    if (FConn.RunOwn("ROLLBACK TO SAVEPOINT zintavor_step") && FConn.RunOwn("RELEASE SAVEPOINT zintavor_step")) return;
    if (FConn.FLost) {
        if (Said) *Said = odbc::kLost + std::string(odbc::kLostInTransaction) + *Said;
        return;
    }
    const TTxnStatement ended = odbc::LastTransactionEnd(FSql);
    if (ended != TTxnStatement::Other) {
        // a COMMIT or ROLLBACK among the statements of the text had ended
        // the transaction before the failing one: what it said stands
        FConn.StatementEnded(EndOf(ended));
        return;
    }
    // the savepoint is gone: something ended the transaction with the failure
    FConn.EndStopped();
    if (Said) *Said += std::string("\r\n") + kEnded;
}
