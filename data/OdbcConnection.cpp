#include "OdbcConnection.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>

#include "AppException.h"
#include "OdbcConnectString.h"
#include "OdbcQuery.h"
#include "OdbcQueryParts.h"
#include "OdbcText.h"
#include "SysUtils.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the layer expects 16-bit SQLWCHAR");

namespace odbc {

void* Environment() {
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            throw EDatabaseError("ODBC の環境を初期化できません");
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

namespace {
const char* const kLost = "データベースとの接続が切断されました。再接続してください。\r\n";
const char* const kLostInTransaction = "開いていたトランザクションの変更は、コミットされずに失われました。\r\n";

// One diagnostic record as CP932, the characters of its text that did not
// come through exactly added to Loss; false when there is none.
bool DiagRecord(short type, void* handle, SQLSMALLINT i, bool utf8, std::string& state, SQLINTEGER& native,
                std::string& text, cp932::TLoss& Loss) {
    SQLSMALLINT len = 0;
    std::string buf(1024, '\0');
    SQLRETURN r;
    for (int pass = 0; pass < 2; ++pass) {
        if (utf8) {
            SQLCHAR st[6] = {};
            r = SQLGetDiagRec(type, handle, i, st, &native, reinterpret_cast<SQLCHAR*>(&buf[0]),
                              static_cast<SQLSMALLINT>(buf.size()), &len);
            state.assign(reinterpret_cast<const char*>(st), 5);
        } else {
            SQLWCHAR st[6] = {};
            r = SQLGetDiagRecW(type, handle, i, st, &native, reinterpret_cast<SQLWCHAR*>(&buf[0]),
                               static_cast<SQLSMALLINT>(buf.size() / 2), &len);
            state = cp932::FromUtf16(std::u16string(reinterpret_cast<const char16_t*>(st), 5));
        }
        if (!SQL_SUCCEEDED(r)) return false;
        size_t need = static_cast<size_t>(std::max<SQLSMALLINT>(len, 0)) * static_cast<size_t>(UnitSize(utf8));
        if (need < buf.size()) {
            buf.resize(need);
            break;
        }
        buf.assign(need + 4, '\0');
    }
    text.clear();
    // a driver's message in UTF-8 bytes handed out as Latin-1 characters is read as the UTF-8 it is
    std::string asUtf8;
    if (utf8 ? cp932::Utf8SeenAsLatin1(std::string_view(buf), asUtf8)
             : cp932::Utf8SeenAsLatin1(std::u16string_view(reinterpret_cast<const char16_t*>(buf.data()), buf.size() / 2), asUtf8))
        AppendApiText(asUtf8, true, text, Loss);
    else
        AppendApiText(buf, utf8, text, Loss);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\0')) text.pop_back();
    return true;
}
}  // namespace

EOdbcError DiagError(short handleType, void* handle, const char* context, bool utf8, bool* lost) {
    std::string text, firstState;
    int firstNative = 0;
    bool gone = false;
    cp932::TLoss loss;
    for (SQLSMALLINT i = 1; i < 64; ++i) {
        std::string state, msg;
        SQLINTEGER native = 0;
        if (!DiagRecord(handleType, handle, i, utf8, state, native, msg, loss)) break;
        // 08: connection exceptions; 57P01 to 57P03: the server shut the session down
        if (state.compare(0, 2, "08") == 0 || state == "57P01" || state == "57P02" || state == "57P03") gone = true;
        if (firstState.empty()) {
            firstState = state;
            firstNative = static_cast<int>(native);
        }
        if (!text.empty()) text += "\r\n";
        text += msg;
    }
    if (text.empty()) text = std::string(context) + " に失敗しました";
    // the message says what it lost, as a result's line does
    if (loss.Any()) text += "\r\n" + cp932::LossLine("メッセージ", loss);
    if (!lost) return EOdbcError(text, firstState, firstNative);
    *lost = gone;
    if (gone) text = kLost + text;
    return EOdbcError(text, firstState, firstNative);
}

namespace {
// dlopen of a driver library as the driver manager finds it. The library
// stays loaded for the rest of the process, whoever closes it: a driver and
// the libraries it brings (libpq, Kerberos, GnuTLS, with their thread-local
// data) are not made to be unloaded and loaded again at every connect, and
// the leak checker of the sanitizer build reads the stale thread-local
// ranges an unloaded library leaves behind.
constexpr int kDriverOpenFlags = RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE;
void* OpenDriverLibrary(const std::string& lib) {
    void* h = dlopen(lib.c_str(), kDriverOpenFlags);
    if (!h && lib.find('/') == std::string::npos) {
        // a bare name lies in the driver folder beside the driver manager's library
        Dl_info info{};
        void* dm = dlsym(RTLD_DEFAULT, "SQLAllocHandle");
        if (dm && dladdr(dm, &info) && info.dli_fname) {
            std::string dir(info.dli_fname);
            dir.erase(dir.rfind('/') + 1);
            h = dlopen((dir + "odbc/" + lib).c_str(), kDriverOpenFlags);
        }
    }
    return h;
}
}  // namespace

std::string DriverLibrary(const std::string& odbcString) {
    // the installer library of the driver manager reads odbc.ini and odbcinst.ini
    using Profile = int (*)(const char*, const char*, const char*, char*, int, const char*);
    static Profile profile = [] {
        void* lib = dlopen("libodbcinst.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) lib = dlopen("libodbcinst.so", RTLD_LAZY | RTLD_LOCAL);
        return lib ? reinterpret_cast<Profile>(dlsym(lib, "SQLGetPrivateProfileString")) : nullptr;
    }();
    if (!profile) return std::string();
    std::string driver, dsn;
    for (const auto& [k, v] : SplitConnectString(odbcString)) {
        if (sys::SameText(k, "DRIVER")) driver = v;
        else if (sys::SameText(k, "DSN")) dsn = v;
    }
    char buf[1024];
    if (driver.empty() && !dsn.empty()) {
        buf[0] = '\0';
        profile(cp932::ToUtf8(dsn).c_str(), "Driver", "", buf, sizeof buf, "odbc.ini");
        driver = cp932::FromUtf8(buf);
    }
    if (driver.empty()) return std::string();
    if (driver.find('/') != std::string::npos) return cp932::ToUtf8(driver);
    buf[0] = '\0';
    profile(cp932::ToUtf8(driver).c_str(), "Driver", "", buf, sizeof buf, "odbcinst.ini");
    return buf;
}

bool DriverIsAnsiOnly(const std::string& library) {
    if (library.empty()) return false;
    void* h = OpenDriverLibrary(library);
    if (!h) return false;
    bool wide = dlsym(h, "SQLDriverConnectW") || dlsym(h, "SQLConnectW") || dlsym(h, "SQLExecDirectW");
    bool narrow = dlsym(h, "SQLExecDirect") != nullptr;
    dlclose(h);
    return narrow && !wide;
}

}  // namespace odbc

char* TFetchScratch::Reserve(size_t Bytes) {
    if (Bytes > FCapacity) {
        const size_t units = (Bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        FData.reset();   // the old block goes first: its contents are not kept
        FData.reset(new std::max_align_t[units]);
        FCapacity = units * sizeof(std::max_align_t);
    }
    return reinterpret_cast<char*>(FData.get());
}

TOdbcConnection::TOdbcConnection() = default;

TOdbcConnection::~TOdbcConnection() {
    app::Guard([this] { Close(); });
    for (TOdbcQuery* q : std::vector<TOdbcQuery*>(FDataSets)) q->ConnectionClosing(true);
    FDataSets.clear();
}

void TOdbcConnection::SetConnectionString(const std::string& s) {
    if (Connected()) Close();
    FConnectionString = s;
}

namespace {
const char* const kEnded =
    "このエラーでトランザクションが終了しました。それまでの変更はすべて取り消されています（ロールバックされました）。";

// SQLite's answer for a file another connection holds (SQLITE_BUSY).
bool SqliteLocked(const EOdbcError& e) {
    return e.NativeError == 5 || e.Message.find("database is locked") != std::string::npos;
}

// The next word of a statement from i, in capitals, past blanks and comments.
std::string NextWord(const std::string& sql, size_t& i) {
    const size_t n = sql.size();
    for (;;) {
        while (i < n && static_cast<unsigned char>(sql[i]) <= ' ') ++i;
        if (sql.compare(i, 2, "--") == 0) {
            while (i < n && sql[i] != '\n') ++i;
        } else if (sql.compare(i, 2, "/*") == 0) {
            int depth = 0;
            do {
                if (sql.compare(i, 2, "/*") == 0) {
                    ++depth;
                    i += 2;
                } else if (sql.compare(i, 2, "*/") == 0) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (i < n && depth > 0);
        } else {
            break;
        }
    }
    std::string w;
    while (i < n && std::isalpha(static_cast<unsigned char>(sql[i])))
        w.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++]))));
    return w;
}
}  // namespace

namespace odbc {
bool ControlsTransaction(const std::string& sql) {
    size_t i = 0;
    const std::string w = NextWord(sql, i);
    if (w == "BEGIN" || w == "START" || w == "COMMIT" || w == "END" || w == "ROLLBACK" || w == "ABORT" ||
        w == "SAVEPOINT" || w == "RELEASE")
        return true;
    // PREPARE TRANSACTION, and SET TRANSACTION, which a subtransaction may not run
    if (w == "PREPARE" || w == "SET") return NextWord(sql, i) == "TRANSACTION";
    return false;
}

TTypedEffect TypedEffect(const std::string& sql) {
    size_t i = 0;
    const std::string w = NextWord(sql, i);
    if (w == "BEGIN") return kTypedOpens;
    if (w == "START") return NextWord(sql, i) == "TRANSACTION" ? kTypedOpens : kTypedNone;
    if (w == "PREPARE") return NextWord(sql, i) == "TRANSACTION" ? kTypedEnds : kTypedNone;
    if (w != "COMMIT" && w != "END" && w != "ROLLBACK" && w != "ABORT") return kTypedNone;
    std::string next = NextWord(sql, i);
    if (next == "WORK" || next == "TRANSACTION") next = NextWord(sql, i);
    // ROLLBACK TO SAVEPOINT keeps the transaction; COMMIT PREPARED ends another one
    if (next == "TO" || next == "PREPARED") return kTypedNone;
    // ... AND CHAIN opens the next transaction at once; AND NO CHAIN does not
    if (next == "AND" && NextWord(sql, i) == "CHAIN") return kTypedNone;
    return kTypedEnds;
}
}  // namespace odbc

EOdbcError TOdbcConnection::ErrorOf(short handleType, void* handle, const char* context, bool& lost) {
    lost = false;
    EOdbcError e = odbc::DiagError(handleType, handle, context, FUtf8, &lost);
    if (!lost && FDbc) {
        SQLUINTEGER dead = SQL_CD_FALSE;
        if (SQL_SUCCEEDED(SQLGetConnectAttr(FDbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE) {
            lost = true;
            e.Message = odbc::kLost + e.Message;
        }
    }
    return e;
}

void TOdbcConnection::RaiseError(short handleType, void* handle, const char* context) {
    bool lost = false;
    EOdbcError e = ErrorOf(handleType, handle, context, lost);
    if (lost && !FLost) {
        // said once, by the error that found it
        if (InTransaction() || FTyped) e.Message.insert(std::string(odbc::kLost).size(), odbc::kLostInTransaction);
        TransactionGone(true);
    }
    if (!lost && FSqlite && SqliteLocked(e))
        // how long is known only where the layer set the driver's wait itself
        e.Message = "データベースファイルは別の接続がロックしています" +
                    (FBusyMs > 0 ? "（" + std::to_string((FBusyMs + 999) / 1000) + " 秒待ちました）" : std::string()) +
                    "。その接続がコミットまたはロールバックしてから、もう一度実行してください。\r\n" + e.Message;
    throw e;
}

bool TOdbcConnection::RunOwn(const char* Sql, std::string* Error, std::string* State) {
    odbc::TStmt st;
    if (!FDbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &st.H))) {
        if (Error) *Error = std::string(Sql) + " を実行できません";
        return false;
    }
    if (SQL_SUCCEEDED(SQLExecDirect(st.H, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql)), SQL_NTS))) return true;
    bool lost = false;
    EOdbcError e = ErrorOf(SQL_HANDLE_STMT, st.H, Sql, lost);
    if (Error) *Error = e.Message;
    if (State) *State = e.SQLState;
    if (lost && !FLost) TransactionGone(true);
    return false;
}

bool TOdbcConnection::ChangesToRollBack() {
    if (!Connected() || FLost || !FChanged || (FTransactionLevel == 0 && !FTyped)) return false;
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

void TOdbcConnection::TransactionGone(bool Lost) {
    if (Lost) {
        FLost = true;
        FTyped = false;
    }
    if (OnServerEnded) {
        const auto told = OnServerEnded;   // the handler may replace it
        told(Lost);
    }
}

void TOdbcConnection::EndStopped() {
    // in auto-commit mode the driver has no transaction of its own to end: the server's is ended by name
    if (FTransactionLevel > 0)
        SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
    else
        RunOwn("ROLLBACK");
    FTyped = false;
    FChanged = false;
    TransactionGone(false);
}

void TOdbcConnection::RaiseChangesLost(const char* Operation, const std::string& Said) {
    FTransactionLevel = 0;
    FChanged = false;
    std::string text = std::string("接続が切断されているため、") + Operation +
                       "できません。トランザクションの変更は接続とともに失われました（コミットされていません）。再接続してください。";
    if (!Said.empty()) text += "\r\n" + Said;
    throw EOdbcError(text, "08003", 0);
}

// ---- steps

TOdbcConnection::TStep::TStep(TOdbcConnection& Conn, const std::string& Sql) : FConn(Conn) {
    const bool outer = FConn.FStepDepth == 0;
    ++FConn.FStepDepth;
    if (!outer || !FConn.Connected() || FConn.FLost) return;
    // in auto-commit mode the user's own statements may open a transaction and end it
    if (!FConn.InTransaction()) FEffect = odbc::TypedEffect(Sql);
    if (!FConn.FPostgreSql) {
        FProbe = FConn.FSqlite && FConn.FTyped;
        return;
    }
    if (!FConn.InTransaction() && !FConn.FTyped) {
        FOutside = true;
        return;
    }
    if (!Sql.empty() && odbc::ControlsTransaction(Sql)) return;
    std::string error, state;
    if (FConn.RunOwn("SAVEPOINT zintavor_step", &error, &state)) {
        FSet = true;
        return;
    }
    if (state == "25P01" && !FConn.InTransaction()) {
        // the typed transaction had ended unseen (by a statement among several in one text): auto-commit mode
        FConn.FTyped = false;
        FOutside = true;
        return;
    }
    --FConn.FStepDepth;
    FOpen = false;
    if (FConn.FLost) ThrowLost(error);
    // a transaction that an error has already stopped takes no savepoint: it can only be ended
    FConn.EndStopped();
    throw EDatabaseError("トランザクションはエラーで止まっていたため、ロールバックしました（それまでの変更は取り消されています）。"
                         "文は実行していません。\r\n" + error);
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
    --FConn.FStepDepth;
    if (FConn.FTransactionLevel > 0 || FConn.FTyped) FConn.FChanged = true;
    if (FEffect == odbc::kTypedOpens) {
        FConn.FTyped = true;
        FConn.FChanged = false;
    } else if (FEffect == odbc::kTypedEnds) {
        FConn.FTyped = false;
        FConn.FChanged = false;
    }
    if (!FSet) return;
    FSet = false;
    std::string error;
    if (FConn.RunOwn("RELEASE SAVEPOINT zintavor_step", &error)) return;
    if (FConn.FLost) ThrowLost(error);
    FConn.EndStopped();
    throw EDatabaseError(std::string(kEnded) + "\r\n" + error);
}

void TOdbcConnection::TStep::Failed(EDatabaseError& E) {
    if (!FOpen) return;
    Undo(&E.Message);
}

void TOdbcConnection::TStep::Undo(std::string* Said) {
    FOpen = false;
    --FConn.FStepDepth;
    // SQLite undoes no more than the failing statement: what a text of
    // several ran before it stays in the transaction
    if (!FConn.FPostgreSql && (FConn.FTransactionLevel > 0 || FConn.FTyped)) FConn.FChanged = true;
    // a connection that has gone took the transaction with it (the error that found it said so)
    if (FConn.FLost) return;
    if (FProbe) {
        // SQLite keeps its transaction through most failures, not all (OR
        // ROLLBACK, RAISE(ROLLBACK), a full disk): a BEGIN that is refused
        // shows it still stands
        if (!FConn.RunOwn("BEGIN")) return;
        FConn.RunOwn("ROLLBACK");
        FConn.FTyped = false;
        FConn.TransactionGone(false);
        if (Said) *Said += std::string("\r\n") + kEnded;
        return;
    }
    // PostgreSQL ends the transaction with a COMMIT that fails
    if (FEffect == odbc::kTypedEnds) FConn.FTyped = false;
    if (FOutside) {
        // Outside a transaction of the user's, the driver runs a query in a
        // transaction of its own (to read it through a cursor), which the
        // error has stopped and the driver leaves so: it is ended. (SET LOCAL
        // fails only in a stopped transaction and changes nothing.)
        if (!FConn.RunOwn("SET LOCAL zintavor.step = 0") && !FConn.FLost) FConn.RunOwn("ROLLBACK");
        return;
    }
    if (!FSet) return;
    FSet = false;
    if (FConn.RunOwn("ROLLBACK TO SAVEPOINT zintavor_step") && FConn.RunOwn("RELEASE SAVEPOINT zintavor_step")) return;
    if (FConn.FLost) {
        if (Said) *Said = odbc::kLost + std::string(odbc::kLostInTransaction) + *Said;
        return;
    }
    // the savepoint is gone: something ended the transaction with the failure
    FConn.EndStopped();
    if (Said) *Said += std::string("\r\n") + kEnded;
}

void TOdbcConnection::Open() {
    if (Connected()) return;
    odbc::TOdbcConnectParams p = odbc::ParseAdoConnectString(FConnectionString);
    std::string odbcString = p.OdbcString;
    if (LoginPrompt && OnLogin) {
        std::string user = p.UserName, password = p.Password;
        if (!OnLogin(user, password)) throw ELoginCancelled("ログインがキャンセルされました。");
        odbcString = odbc::SetOdbcKey(odbcString, "UID", user);
        odbcString = odbc::SetOdbcKey(odbcString, "PWD", password);
    }
    const std::string library = odbc::DriverLibrary(odbcString);
    const bool utf8 = odbc::DriverIsAnsiOnly(library);
    std::vector<std::string> added;   // keys the layer added: no choice of the user's
    const auto given = [&](const char* key) {
        for (const auto& kv : odbc::SplitConnectString(odbcString))
            if (sys::SameText(kv.first, key)) return true;
        return false;
    };
    if (library.find("psqlodbc") != std::string::npos) {
        if (!given("UseDeclareFetch"))
            odbcString = odbc::SetOdbcKey(odbc::SetOdbcKey(odbcString, "UseDeclareFetch", "1"), "Fetch", "10000");
        // The driver's own undoing of a failing statement inside a
        // transaction sends its savepoint in one string with the statement,
        // which a statement that does not parse takes down with it, and then
        // rolls the whole transaction back. The layer sets its own savepoint
        // (TStep) instead: the driver is told to leave errors alone.
        if (!given("Protocol")) {
            odbcString = odbc::SetOdbcKey(odbcString, "Protocol", "7.4-0");
            added.push_back("Protocol");
        }
    }
    bool sqliteNames = false;
    int busyMs = 0;
    if (library.find("sqlite3odbc") != std::string::npos) {
        bool timeout = false;
        for (const auto& kv : odbc::SplitConnectString(odbcString)) {
            if (sys::SameText(kv.first, "Timeout")) {
                // the driver waits for a locked file twice its Timeout before it gives up
                timeout = sys::TryStrToInt(kv.second, busyMs);
                busyMs = timeout ? busyMs * 2 : 0;
            }
        }
        if (!given("LongNames")) {
            odbcString = odbc::SetOdbcKey(odbcString, "LongNames", "1");
            sqliteNames = true;
            added.push_back("LongNames");
        }
        if (!timeout) {
            // the driver would wait 100 seconds for a file another connection holds, with no word
            busyMs = kSqliteBusyMs;
            odbcString = odbc::SetOdbcKey(odbcString, "Timeout", std::to_string(busyMs / 2));
            added.push_back("Timeout");
        }
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, odbc::Environment(), &dbc)))
        throw odbc::DiagError(SQL_HANDLE_ENV, odbc::Environment(), "接続の準備", false);
    int timeout = p.ConnectTimeout >= 0 ? p.ConnectTimeout : ConnectionTimeout;
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(timeout, 0))), 0);
    std::string in = odbc::ApiText(odbcString, utf8);
    std::string out(16384, '\0');
    SQLSMALLINT outLen = 0;
    SQLRETURN r;
    if (utf8)
        r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(&in[0]), static_cast<SQLSMALLINT>(in.size()),
                             reinterpret_cast<SQLCHAR*>(&out[0]), static_cast<SQLSMALLINT>(out.size() - 1), &outLen,
                             SQL_DRIVER_NOPROMPT);
    else
        r = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(&in[0]), static_cast<SQLSMALLINT>(in.size() / 2),
                              reinterpret_cast<SQLWCHAR*>(&out[0]), static_cast<SQLSMALLINT>(out.size() / 2 - 1), &outLen,
                              SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        EOdbcError e = odbc::DiagError(SQL_HANDLE_DBC, dbc, "接続", utf8);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        throw e;
    }
    out.resize(std::min(static_cast<size_t>(std::max<SQLSMALLINT>(outLen, 0)) * static_cast<size_t>(odbc::UnitSize(utf8)),
                        out.size()));
    FDbc = dbc;
    FUtf8 = utf8;
    FLost = false;
    FTyped = false;
    FChanged = false;
    FTransactionLevel = 0;
    FStepDepth = 0;
    FBusyMs = busyMs;
    std::string completed;
    // a completed string with "?" or a look-alike in it would connect elsewhere: the one sent stands
    if (odbc::AppendApiText(out, utf8, completed)) completed = odbcString;
    if (!added.empty()) {
        // the keys the layer added are no choice of the user's: kept out of the completed string
        odbc::TKeyValues kv = odbc::SplitConnectString(completed);
        kv.erase(std::remove_if(kv.begin(), kv.end(),
                                [&](const auto& e) {
                                    return std::any_of(added.begin(), added.end(),
                                                       [&](const std::string& k) { return sys::SameText(e.first, k); });
                                }),
                 kv.end());
        completed = odbc::JoinOdbcString(kv);
    }
    FCompleted = odbc::CompletedAdoString(completed, p);

    SQLUINTEGER gd = 0, pos = 0;
    SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &gd, sizeof gd, nullptr);
    SQLGetInfo(dbc, SQL_POS_OPERATIONS, &pos, sizeof pos, nullptr);
    FGetDataBound = (gd & SQL_GD_BOUND) != 0;
    FBlockFetch = FGetDataBound && (gd & SQL_GD_BLOCK) && (pos & SQL_POS_POSITION);

    // what the driver says it is connected to, whatever its file is called
    auto info = [&](SQLUSMALLINT what) {
        std::string buf(512, '\0');
        SQLSMALLINT len = 0;
        const SQLRETURN got = utf8 ? SQLGetInfo(dbc, what, &buf[0], static_cast<SQLSMALLINT>(buf.size() - 2), &len)
                                   : SQLGetInfoW(dbc, what, &buf[0], static_cast<SQLSMALLINT>(buf.size() - 2), &len);
        buf.resize(SQL_SUCCEEDED(got) ? std::min(static_cast<size_t>(std::max<SQLSMALLINT>(len, 0)), buf.size() - 2) : 0);
        std::string text;
        odbc::AppendApiText(buf, utf8, text);
        return text;
    };
    const std::string dbms = info(SQL_DBMS_NAME);
    FPostgreSql = sys::SameText(dbms, "PostgreSQL") || library.find("psqlodbc") != std::string::npos;
    FSqlite = (sys::SameText(dbms, "SQLite") && info(SQL_DBMS_VER).compare(0, 2, "3.") == 0) ||
              library.find("sqlite3odbc") != std::string::npos;
    FSqliteNames = false;
    if (sqliteNames) {
        // LongNames=1 turned SQLite's full names on ("table.column"); back to the short ones
        SQLHSTMT st = SQL_NULL_HSTMT;
        bool done = SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st));
        for (const char* pragma : {"PRAGMA full_column_names = 0", "PRAGMA short_column_names = 1"}) {
            done = done && SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(pragma)), SQL_NTS));
            if (done) SQLFreeStmt(st, SQL_CLOSE);
        }
        if (st) SQLFreeHandle(SQL_HANDLE_STMT, st);
        FSqliteNames = done;
    }
}

void TOdbcConnection::Close() {
    if (!Connected()) return;
    for (TOdbcQuery* q : std::vector<TOdbcQuery*>(FDataSets)) q->ConnectionClosing(false);
    SQLHDBC dbc = FDbc;
    if (FTransactionLevel > 0) {
        // an open transaction is rolled back before the connection goes
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    FTransactionLevel = 0;
    FTyped = false;
    FChanged = false;
    FDbc = nullptr;
    FCompleted.clear();
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

void TOdbcConnection::SetAutoCommit(bool on) {
    SQLRETURN r = SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(r)) RaiseError(SQL_HANDLE_DBC, FDbc, "トランザクションの設定");
}

void TOdbcConnection::BeginTrans() {
    if (!Connected()) throw EDatabaseError("データベースに接続していません。");
    if (FTransactionLevel > 0) throw EDatabaseError("トランザクションは既に開始されています。");
    SetAutoCommit(false);
    FTransactionLevel = 1;
    FChanged = false;
}

void TOdbcConnection::CommitTrans() {
    if (!Connected()) throw EDatabaseError("データベースに接続していません。");
    if (FTransactionLevel == 0) throw EDatabaseError("トランザクションが開始されていません。");
    // the driver may answer a commit on a connection it knows is gone with success
    if (FLost) RaiseChangesLost("コミット", std::string());
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_COMMIT);
    if (!SQL_SUCCEEDED(r)) {
        try {
            RaiseError(SQL_HANDLE_DBC, FDbc, "コミット");
        } catch (const EOdbcError& e) {
            if (FLost) RaiseChangesLost("コミット", e.Message);
            throw;
        }
    }
    FTransactionLevel = 0;
    FTyped = false;
    FChanged = false;
    SetAutoCommit(true);
}

void TOdbcConnection::RollbackTrans() {
    if (!Connected()) throw EDatabaseError("データベースに接続していません。");
    if (FTransactionLevel == 0) throw EDatabaseError("トランザクションが開始されていません。");
    if (FLost) RaiseChangesLost("ロールバック", std::string());
    SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
    FTransactionLevel = 0;
    FTyped = false;
    FChanged = false;
    if (!SQL_SUCCEEDED(r)) {
        SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        try {
            RaiseError(SQL_HANDLE_DBC, FDbc, "ロールバック");
        } catch (const EOdbcError& e) {
            if (FLost) RaiseChangesLost("ロールバック", e.Message);
            throw;
        }
    }
    SetAutoCommit(true);
}

void TOdbcConnection::RegisterDataSet(TOdbcQuery* q) {
    if (std::find(FDataSets.begin(), FDataSets.end(), q) == FDataSets.end()) FDataSets.push_back(q);
}

void TOdbcConnection::MoveDataSetsTo(TOdbcConnection& Other) {
    if (&Other == this) return;
    for (TOdbcQuery* q : std::vector<TOdbcQuery*>(FDataSets)) q->SetConnection(&Other);
}

void TOdbcConnection::UnregisterDataSet(TOdbcQuery* q) {
    FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), q), FDataSets.end());
}
