// A connection of the ODBC layer: opened from a connection string of the
// system's form (see OdbcConnectString.h) through unixODBC's wide-character
// API, with a login time-out, one level of transaction, and the datasets
// that run on it (closed when it disconnects). A statement runs until it
// ends or fails: the layer sets no time limit on it (the server's own
// settings, such as PostgreSQL's statement_timeout, still apply).
//
// The layer keeps whole results itself; so that the PostgreSQL driver does
// not keep a second copy of each, the layer asks it to fetch through a
// cursor in blocks (UseDeclareFetch=1;Fetch=10000) unless the connection
// string sets UseDeclareFetch.
//
// The SQLite driver cuts a column's name at its last '.' (an expression such
// as round(t.x, 2), an alias "a.b") and, when every column comes from one
// table, its label too. Unless the connection string sets LongNames, the
// layer connects with LongNames=1 (the driver then keeps the names SQLite
// gives) and sets SQLite back to its usual short names, so that the names
// are those the sqlite3 shell shows.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DataSet.h"
#include "OdbcTransaction.h"

// An error reported by the driver manager, the driver or the server: the
// texts of the diagnostic records (CP932, one per line), the first SQLSTATE
// and native error.
class EOdbcError : public EDatabaseError {
public:
    EOdbcError(std::string msg, std::string sqlState, int nativeError)
        : EDatabaseError(std::move(msg)), SQLState(std::move(sqlState)), NativeError(nativeError) {}
    const char* ClassName() const noexcept override { return "EOdbcError"; }
    std::string SQLState;
    int NativeError = 0;
};

// The login prompt was cancelled: nothing was tried with the driver.
class ELoginCancelled : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TOdbcQuery;

// Memory a fetch binds its rowset to, kept from one result to the next so
// that a small result costs no large allocation and nothing is cleared: the
// driver writes every value it reports, and only those are read. One fetch
// holds it at a time (InUse); a fetch that starts while another one runs,
// from events processed in between, makes memory of its own.
class TFetchScratch {
public:
    // At least Bytes bytes, aligned for any value; what they held is not kept.
    char* Reserve(size_t Bytes);
    // Room for the pieces of a value too long for its bound place.
    std::string& Piece() {
        if (FPiece.empty()) FPiece.assign(65536, '\0');
        return FPiece;
    }
    bool InUse = false;

private:
    std::unique_ptr<std::max_align_t[]> FData;
    size_t FCapacity = 0;
    std::string FPiece;
};

class TOdbcConnection {
public:
    TOdbcConnection();
    ~TOdbcConnection();   // disconnects; its datasets are closed and let go
    TOdbcConnection(const TOdbcConnection&) = delete;
    TOdbcConnection& operator=(const TOdbcConnection&) = delete;

    // The connection string as set; setting it while connected disconnects.
    const std::string& ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const std::string& s);
    // While connected: the completed form the driver reports, with the keys
    // of the given string it left out; the password is left out unless
    // "Persist Security Info=True". Empty when not connected.
    const std::string& CompletedConnectionString() const { return FCompleted; }

    // Ask for user name and password before connecting (through OnLogin).
    bool LoginPrompt = false;
    // The login prompt: given the user name and password of the connection
    // string, changes them; false cancels the connect.
    std::function<bool(std::string& UserName, std::string& Password)> OnLogin;

    int ConnectionTimeout = 15;   // seconds to log in ("Connect Timeout" in the string wins)

    bool Connected() const { return FDbc != nullptr; }
    void SetConnected(bool v) { if (v) Open(); else Close(); }
    // Raises EOdbcError or EDatabaseError (ELoginCancelled when the login
    // prompt was cancelled); stays disconnected then.
    void Open();
    // Closes every dataset, rolls back an open transaction and disconnects.
    // Errors of a connection that is already lost are ignored.
    void Close();

    // One level of transaction (see OdbcTransaction.cpp). A commit or
    // rollback on a connection that has gone fails, saying that the
    // transaction's changes went with it; the transaction counts as ended then.
    bool InTransaction() const { return FTxn.Level > 0; }
    // In auto-commit mode: a transaction the user's own statements opened
    // (a typed BEGIN or START TRANSACTION) and have not yet ended (COMMIT,
    // END, ROLLBACK, ABORT, PREPARE TRANSACTION), as the statements run
    // through the layer's datasets show it.
    bool TypedTransaction() const { return FTxn.Typed; }
    int TransactionLevel() const { return FTxn.Level; }
    // For a connection about to close: true when the open transaction (or
    // the user's typed one) holds what closing would roll back. The layer
    // notes each statement and grid change that ran in it since it began (a
    // query as well; on SQLite a failing one too, which may have written
    // part of its text). On PostgreSQL it then asks the server whether the
    // transaction wrote anything, so a query alone does not count; the
    // question may stop the transaction, which is why it waits for the
    // close. When it cannot tell, the answer is yes. False once the
    // connection is lost (the loss has said the changes went).
    bool AskChangesToRollBack();
    // The user's transaction (#Begin, #Commit, #RollBack). BeginTrans over a
    // transaction the user typed BEGIN for rolls that one back first.
    // CommitTrans that fails: on PostgreSQL (and on SQLite when SQLite ended
    // it) the transaction is rolled back and the error says so; on SQLite a
    // transaction the failure left open (a locked file) stays open, so that
    // the commit can be tried again.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // A transaction of the layer's own around one grid change, when the user
    // has none open: its end is no news to the windows.
    void BeginOwnTrans();
    void EndOwnTrans(bool Commit);

    // True once an error showed that the server connection is gone.
    bool ConnectionLost() const { return FLost; }
    // Told once for every end of the open transaction (or the user's typed
    // one), whoever ended it: a commit or rollback of the layer's, a typed
    // COMMIT, ROLLBACK, END or ABORT, a commit the server turned into a
    // rollback, the server ending it with an error, the connection going.
    // Called while the statement or call that found it is still on the
    // stack: a handler that would run statements queues them.
    std::function<void(odbc::TTransactionEnd)> OnTransactionEnded;
    // How long a write waits for a SQLite file another connection holds, in
    // milliseconds ("Timeout" in the connection string wins).
    static constexpr int kSqliteBusyMs = 5000;

    // One statement (or one grid change) inside the open transaction (or
    // the user's typed one): on PostgreSQL, where a failing statement would
    // stop the whole transaction, a savepoint of its own is set before it (a
    // separate call, so that even a statement that does not parse leaves it
    // standing) and rolled back to when it fails, so the failure undoes only
    // itself. A step inside another is part of the outer one. Statements
    // that end or mark the transaction themselves (COMMIT, ROLLBACK,
    // SAVEPOINT, ...) run as they are. On SQLite, which keeps its
    // transaction through most failures, a failure inside the user's typed
    // transaction is followed by a check that the transaction still stands.
    // A transaction the failure ended is said in its message.
    class TStep {
    public:
        // Sql is the statement's text (it must outlive the step); none for a grid change.
        explicit TStep(TOdbcConnection& Conn);
        TStep(TOdbcConnection& Conn, const std::string& Sql);
        ~TStep();   // a step neither done nor failed is undone
        TStep(const TStep&) = delete;
        TStep& operator=(const TStep&) = delete;
        // The step succeeded: its savepoint is released.
        void Done();
        // The step failed with E: undone; E's message says when the
        // transaction could not be kept.
        void Failed(EDatabaseError& E);

    private:
        void Undo(std::string* Said);
        [[noreturn]] static void ThrowLost(std::string Error);
        TOdbcConnection& FConn;
        const std::string& FSql;
        int FKind = 0;          // what the statement does to the transaction (odbc::TTxnStatement)
        bool FInside = false;   // a transaction of the user's was open as it began
        bool FProbe = false;    // SQLite inside the user's transaction
        bool FSet = false;      // a savepoint of this step stands
        bool FOpen = true;      // neither done nor failed yet
        bool FOutside = false;  // PostgreSQL outside a transaction of the user's
        bool FFirst = false;    // PostgreSQL: the transaction's first statement, which must run without a savepoint
    };

    // For the layer's datasets.
    void* Handle() const { return FDbc; }
    bool BlockFetchWithPositioning() const { return FBlockFetch; }
    bool GetDataOnBound() const { return FGetDataBound; }
    // True on the SQLite driver with the whole names described above.
    bool SqliteWholeNames() const { return FSqliteNames; }
    // True on the SQLite driver (whose base column names are the labels).
    bool Sqlite() const { return FSqlite; }
    // True for a driver without the wide-character API: the layer talks
    // UTF-8 to it through the narrow API (the driver manager would hand it
    // Latin-1 otherwise).
    bool Utf8Api() const { return FUtf8; }
    // True on the PostgreSQL driver: a date it cannot express comes as a
    // made-up text (checked through its number), and money keeps its
    // currency sign only as text.
    bool PostgreSql() const { return FPostgreSql; }
    // The rowset memory of this connection's fetches.
    TFetchScratch& FetchScratch() { return FScratch; }
    void RegisterDataSet(TOdbcQuery* q);
    void UnregisterDataSet(TOdbcQuery* q);
    // The datasets (closed) go over to Other, the same database connected
    // anew, to be read again from it.
    void MoveDataSetsTo(TOdbcConnection& Other);
    // Raises the error of a handle's diagnostic records (handleType as in ODBC).
    [[noreturn]] void RaiseError(short handleType, void* handle, const char* context);

private:
    void SetAutoCommit(bool on);
    // Rolls back a transaction that an error has stopped (the user's typed
    // one as well), and says so to the windows.
    void EndStopped();
    // The error of a handle's diagnostic records; lost when it shows the connection gone.
    EOdbcError ErrorOf(short handleType, void* handle, const char* context, bool& lost);
    // A SQLite file another connection holds is said in words.
    void WordLocked(EOdbcError& e) const;
    // Runs one statement of the layer's own (ASCII text); false when it failed.
    // State: its SQLSTATE.
    bool RunOwn(const char* Sql, std::string* Error = nullptr, std::string* State = nullptr);
    // The server ended the open transaction (Lost: with the connection).
    void TransactionGone(bool Lost);
    // The user's statement ended the transaction (How): the layer follows.
    void StatementEnded(odbc::TTransactionEnd How);
    // In manual-commit mode, after a statement ended the transaction
    // behind the driver's back: the driver is brought back into step, so
    // that the next statement opens the next transaction.
    void DriverInStep();
    // SQLite: whether its transaction still stands (a refused BEGIN shows it).
    bool SqliteTransactionStands();
    // Tells OnTransactionEnded.
    void Ended(odbc::TTransactionEnd How);
    // The error of a commit or rollback on a connection that has gone.
    [[noreturn]] void RaiseChangesLost(const char* Operation, const std::string& Said);

    void* FDbc = nullptr;
    std::string FConnectionString;
    std::string FCompleted;
    bool FUtf8 = false;
    bool FLost = false;
    // The transaction as the layer knows it; only OdbcTransaction.cpp changes it.
    struct TTransactionState {
        int Level = 0;          // see InTransaction
        bool Own = false;       // the open one is the layer's own (BeginOwnTrans)
        bool Typed = false;     // see TypedTransaction
        bool Changed = false;   // see AskChangesToRollBack
        bool Ran = false;       // a statement has run in it (SET TRANSACTION can no longer)
        int StepDepth = 0;      // steps running, outermost first
        bool Pending = false;   // the last step's savepoint, released with the next step's
    } FTxn;
    // Clears what the layer knows of a transaction that has ended.
    void Forget();
    int FBusyMs = 0;      // SQLite: how long a locked file is waited for
    bool FBlockFetch = false;
    bool FGetDataBound = false;
    bool FSqliteNames = false;
    bool FSqlite = false;
    bool FPostgreSql = false;
    TFetchScratch FScratch;
    std::vector<TOdbcQuery*> FDataSets;
};

namespace odbc {
// The shared environment handle of the process (ODBC 3).
void* Environment();
// The diagnostic records of a handle as one error. Given lost (an error of a
// connection that was made), a record of SQLSTATE class 08 means the server
// connection has gone: lost is set and the message says so first. Without
// it (a connect that has not succeeded) the driver's words stand alone.
EOdbcError DiagError(short handleType, void* handle, const char* context, bool utf8, bool* lost = nullptr);
// The library of the driver an ODBC connection string names (by DRIVER= or
// through the DSN), as odbcinst.ini gives it; empty when unknown.
std::string DriverLibrary(const std::string& odbcString);
// True when the driver library lacks the wide-character API.
bool DriverIsAnsiOnly(const std::string& library);
}  // namespace odbc
