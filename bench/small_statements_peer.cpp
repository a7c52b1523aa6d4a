// The peer of the small-statement benchmarks: a minimal ODBC client that runs
// the statements of a file (one a line) on one connection, writes every row
// of every result to standard output ("|" between the values, as isql does)
// and pauses 1 ms after each statement, as the program's executor does.
// Usage: small_statements_peer CONNECTION-STRING FILE
#include <sql.h>
#include <sqlext.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include <time.h>

namespace {

void SleepOneMillisecond() {
    timespec left{0, 1000000};
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

int Fail(const char* what, SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[8] = {0}, text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    std::fprintf(stderr, "%s: %s %s\n", what, state, text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CONNECTION-STRING FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string conn = argv[1];
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(&conn[0]), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT)))
        return Fail("connect", SQL_HANDLE_DBC, dbc);
    std::string line, out;
    char value[4096];
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(&line[0]), SQL_NTS);
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) return Fail("execute", SQL_HANDLE_STMT, st);
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st, &cols);
        while (cols > 0 && SQL_SUCCEEDED(SQLFetch(st))) {
            out.clear();
            for (SQLSMALLINT c = 1; c <= cols; ++c) {
                SQLLEN ind = 0;
                if (c > 1) out.push_back('|');
                if (SQL_SUCCEEDED(SQLGetData(st, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, value, sizeof value, &ind)) &&
                    ind != SQL_NULL_DATA)
                    out.append(value);
            }
            out.push_back('\n');
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SleepOneMillisecond();
    }
    std::fflush(stdout);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}
