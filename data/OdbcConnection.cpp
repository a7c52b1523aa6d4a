#include "OdbcConnection.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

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

const char* const kLost = "データベースとの接続が切断されました。再接続してください。\r\n";
const char* const kLostInTransaction = "開いていたトランザクションの変更は、コミットされずに失われました。\r\n";

namespace {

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

namespace {
// the installer library of the driver manager reads odbc.ini and odbcinst.ini
using Profile = int (*)(const char*, const char*, const char*, char*, int, const char*);
Profile ProfileReader() {
    static Profile profile = [] {
        void* lib = dlopen("libodbcinst.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!lib) lib = dlopen("libodbcinst.so", RTLD_LAZY | RTLD_LOCAL);
        return lib ? reinterpret_cast<Profile>(dlsym(lib, "SQLGetPrivateProfileString")) : nullptr;
    }();
    return profile;
}
}  // namespace

std::string DriverLibrary(const std::string& odbcString) {
    const Profile profile = ProfileReader();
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

namespace {
// The PostgreSQL driver's log files of this process. CommLog=0 and Debug=0
// in the connection string keep its logs off while a connection is open, but
// at the disconnect of the process's last connection the driver falls back to
// the CommLog and Debug of its own section of odbcinst.ini (read once, from
// its fixed section name), and CommLog=1 there (Debian's default) writes a
// line ("PQfinish: ...") to a new file in the section's Logdir, else /tmp;
// Debug=1 there starts its other log as soon as the library is loaded.
// Such a file is removed after the disconnect, unless it was there before the
// first connect or a connection string of this process asked for a log.
class TPgDriverLogs {
public:
    // before a connect; Asked: the string sets CommLog or Debug to other than 0
    void Connecting(const std::string& Library, bool Asked) {
        std::lock_guard<std::mutex> lock(FMutex);
        FAsked = FAsked || Asked;
        if (FNoted) return;
        FNoted = true;
        // the driver names its section after itself: the Unicode driver or the ANSI one
        const char* section = Library.find("psqlodbca") != std::string::npos ? "PostgreSQL ANSI" : "PostgreSQL Unicode";
        std::string dir = "/tmp";
        if (Profile profile = ProfileReader()) {
            char buf[1024] = {};
            profile(section, "Logdir", "", buf, sizeof buf, "odbcinst.ini");
            if (buf[0]) dir = buf;
        }
        // the driver's names: prefix, its program's name from /proc/self/exe, the user, the process
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string base = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
        base.erase(0, base.rfind('/') + 1);
        const passwd* pw = getpwuid(getuid());
        const std::string tail =
            (base.empty() ? "" : base + "_") + (pw ? pw->pw_name : "") + std::to_string(getpid()) + ".log";
        for (const char* prefix : {"psqlodbc_", "mylog_"}) {
            const std::string path = dir + "/" + prefix + tail;
            // the driver cuts a longer name to 79 bytes: without the process's number it is not this process's alone
            constexpr size_t kDriverNameMax = 79;
            struct stat st {};
            if (path.size() <= kDriverNameMax && lstat(path.c_str(), &st) != 0) FNew.push_back(path);
        }
    }
    void Connected(void* Dbc) {
        std::lock_guard<std::mutex> lock(FMutex);
        FOpen.insert(Dbc);
    }
    // after the disconnect of an open connection, or after a connect that failed
    void Disconnected(void* Dbc, bool FailedConnect = false) {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FOpen.erase(Dbc) == 0 && !FailedConnect) return;
        if (!FOpen.empty() || FAsked) return;
        for (const std::string& path : FNew) {
            struct stat st {};
            // a link or anything else in the name is left alone
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
        }
    }

private:
    std::mutex FMutex;
    bool FNoted = false;
    bool FAsked = false;
    std::vector<std::string> FNew;   // the files that were not there before the first connect
    std::set<void*> FOpen;           // the open connections of the driver
};

TPgDriverLogs& PgDriverLogs() {
    static TPgDriverLogs* logs = new TPgDriverLogs();   // the layer may close connections at exit
    return *logs;
}
}  // namespace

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
// SQLite's answer for a file another connection holds (SQLITE_BUSY).
bool SqliteLocked(const EOdbcError& e) {
    return e.NativeError == 5 || e.Message.find("database is locked") != std::string::npos;
}
}  // namespace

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
        if ((InTransaction() && !FTxn.Own) || FTxn.Typed)
            e.Message.insert(std::string(odbc::kLost).size(), odbc::kLostInTransaction);
        TransactionGone(true);
    }
    if (!lost) WordLocked(e);
    throw e;
}

void TOdbcConnection::WordLocked(EOdbcError& e) const {
    if (!FSqlite || !SqliteLocked(e)) return;
    // how long is known only where the layer set the driver's wait itself
    e.Message = "データベースファイルは別の接続がロックしています" +
                (FBusyMs > 0 ? "（" + std::to_string((FBusyMs + 999) / 1000) + " 秒待ちました）" : std::string()) +
                "。その接続がコミットまたはロールバックしてから、もう一度実行してください。\r\n" + e.Message;
}

bool TOdbcConnection::RunOwn(const char* Sql, std::string* Error, std::string* State) {
    odbc::TStmt st;
    if (!FDbc || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &st.H))) {
        if (Error) *Error = std::string(Sql) + " を実行できません";
        return false;
    }
    if (SQL_SUCCEEDED(SQLExecDirect(st.H, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql)), SQL_NTS))) {
        // each statement of a text of several has a result of its own: all are read, so the driver frees them
        while (SQL_SUCCEEDED(SQLMoreResults(st.H))) {
        }
        return true;
    }
    bool lost = false;
    EOdbcError e = ErrorOf(SQL_HANDLE_STMT, st.H, Sql, lost);
    if (Error) *Error = e.Message;
    if (State) *State = e.SQLState;
    if (lost && !FLost) TransactionGone(true);
    return false;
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
    std::vector<std::string> added;   // keys the layer added: no choice of the user's
    bool pgLogs = false;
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
        // an odbcinst.ini that turns the driver's logs on (Debian's does)
        // would leave a log file in /tmp at every connect
        bool asked = false;
        for (const char* log : {"CommLog", "Debug"}) {
            if (given(log)) {
                for (const auto& kv : odbc::SplitConnectString(odbcString))
                    if (int v = 1; sys::SameText(kv.first, log) && !(sys::TryStrToInt(sys::Trim(kv.second), v) && v == 0))
                        asked = true;
                continue;
            }
            odbcString = odbc::SetOdbcKey(odbcString, log, "0");
            added.push_back(log);
        }
        // ... and still writes one at the last disconnect, or when it is loaded: see TPgDriverLogs
        odbc::PgDriverLogs().Connecting(library, asked);
        pgLogs = true;
    }
    // after the note above: loading the PostgreSQL driver may open its log already
    const bool utf8 = odbc::DriverIsAnsiOnly(library);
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
        if (pgLogs) odbc::PgDriverLogs().Disconnected(dbc, true);
        throw e;
    }
    if (pgLogs) odbc::PgDriverLogs().Connected(dbc);
    out.resize(std::min(static_cast<size_t>(std::max<SQLSMALLINT>(outLen, 0)) * static_cast<size_t>(odbc::UnitSize(utf8)),
                        out.size()));
    FDbc = dbc;
    FUtf8 = utf8;
    FLost = false;
    FTxn = TTransactionState();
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
    if (FTxn.Level > 0) {
        // an open transaction is rolled back before the connection goes
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    FTxn = TTransactionState();
    FDbc = nullptr;
    FCompleted.clear();
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    odbc::PgDriverLogs().Disconnected(dbc);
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
