// The PostgreSQL driver's log files: with an odbcinst.ini that turns its logs
// on (Debian's sets CommLog=1), a process that connects and disconnects
// leaves no log file of the driver's, unless its connection string asks for
// one; a file that was there before is left alone.
//
// Each case runs in a new process (this program again, started with
// ZINTAVOR_TEST_PGLOG_CHILD set): the driver reads its odbcinst.ini section
// once per process and names its files after the process.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DbTestUtil.h"
#include "OdbcConnection.h"

extern char** environ;

namespace {

// The test's string without its CommLog and Debug keys.
std::string PlainPgConn() {
    std::string plain;
    std::stringstream in(dbtest::PgConn());
    for (std::string kv; std::getline(in, kv, ';');)
        if (!kv.empty() && kv.rfind("CommLog=", 0) != 0 && kv.rfind("Debug=", 0) != 0)
            plain += (plain.empty() ? "" : ";") + kv;
    return plain;
}

std::string UserName() {
    const passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "";
}

// The name the driver gives its CommLog file in Dir for process Pid of this program.
std::string CommLogFile(const std::string& Dir, pid_t Pid) {
    return Dir + "/psqlodbc_test_data_" + UserName() + std::to_string(Pid) + ".log";
}

// The child: ZINTAVOR_TEST_PGLOG_CHILD="<mode>|<keys>|<first>|<log folder>".
// Mode 1: one connection, twice; 2: two, the first closed first; 3: two, the
// second closed first (each twice). First: "file" puts a file of its own in
// the CommLog file's name before it connects, "link" a link to
// <log folder>/target there. Exit code 0 when every connect worked.
int RunChild(const std::string& spec) {
    std::vector<std::string> f;
    std::stringstream in(spec);
    for (std::string part; std::getline(in, part, '|');) f.push_back(part);
    f.resize(4);
    const int mode = std::atoi(f[0].c_str());
    const std::string keys = f[1], first = f[2], logs = f[3];
    if (first == "file") std::ofstream(CommLogFile(logs, getpid())) << "kept\n";
    if (first == "link" && symlink((logs + "/target").c_str(), CommLogFile(logs, getpid()).c_str()) != 0) return 2;
    try {
        for (int round = 0; round < 2; ++round) {
            TOdbcConnection one, two;
            one.SetConnectionString(PlainPgConn() + keys);
            one.LoginPrompt = false;
            one.Open();
            if (mode == 1) {
                one.Close();
                continue;
            }
            two.SetConnectionString(PlainPgConn() + keys);
            two.LoginPrompt = false;
            two.Open();
            if (mode == 2) {
                one.Close();
                two.Close();
            } else {
                two.Close();
                one.Close();
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Runs before the tests: the child does its connections and ends.
const bool kChild = [] {
    const char* spec = std::getenv("ZINTAVOR_TEST_PGLOG_CHILD");
    if (!spec) return false;
    std::fflush(nullptr);
    _exit(RunChild(spec));
}();

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::set<std::string> Files(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// A new folder of a short name under /tmp, removed with what it holds.
struct TShortFolder {
    std::string Path;
    TShortFolder() {
        char name[] = "/tmp/zpglog.XXXXXX";
        if (mkdtemp(name)) Path = name;
    }
    ~TShortFolder() {
        if (!Path.empty() && std::system(("rm -rf '" + Path + "'").c_str()) != 0) Path.clear();
    }
};

struct TChild {
    pid_t Pid = -1;
    int Status = -1;
};

// Starts this program as a child with its own odbcinst.ini (the driver's
// logs on, into Logdir) and the given case; waits for it.
TChild RunCase(const std::string& iniDir, const std::string& spec) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("ODBCSYSINI=", 0) != 0 && v.rfind("ZINTAVOR_TEST_PGLOG_CHILD=", 0) != 0) env.push_back(v);
    }
    env.push_back("ODBCSYSINI=" + iniDir);
    env.push_back("ZINTAVOR_TEST_PGLOG_CHILD=" + spec);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(&v[0]);
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char self0[] = "test_data";
    char* argv[] = {self0, nullptr};
    TChild c;
    if (posix_spawn(&c.Pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return c;
    waitpid(c.Pid, &c.Status, 0);
    return c;
}

}  // namespace

// (no key, CommLog=0, CommLog=1, Debug=1) × (one connection, two closed in
// either order): the file a string asked for stays and holds more than the
// disconnect's line; with none asked for, no file of the child's is left.
TEST(PgDriverLogs, NoLogFileIsLeftUnlessTheStringAsksForOne) {
    DBTEST_REQUIRE_PG();
    ASSERT_FALSE(kChild);
    // the driver cuts its log's whole name to 79 bytes: a short folder of its own under /tmp
    TShortFolder logRoot;
    ASSERT_FALSE(logRoot.Path.empty());
    const std::string root = testutil::TempFolder("pgdriverlog");
    ASSERT_FALSE(root.empty());
    struct TCase {
        const char* Keys;
        const char* Kept;   // the file's prefix that must stay, or none
    } cases[] = {{"", nullptr}, {";CommLog=0", nullptr}, {";CommLog=1", "psqlodbc_"}, {";Debug=1", "mylog_"}};
    int n = 0;
    for (const TCase& t : cases) {
        for (int mode = 1; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string("keys \"") + t.Keys + "\", mode " + std::to_string(mode));
            const std::string dir = root + "case" + std::to_string(++n);
            const std::string logs = logRoot.Path + "/" + std::to_string(n);
            ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
            ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
            std::ofstream(dir + "/odbcinst.ini") << "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nCommLog=1\nDebug=1\nLogdir="
                                                 << logs << "\n";
            const TChild c = RunCase(dir, std::to_string(mode) + "|" + t.Keys + "||" + logs);
            ASSERT_GT(c.Pid, 0);
            ASSERT_TRUE(WIFEXITED(c.Status) && WEXITSTATUS(c.Status) == 0) << "status " << c.Status;
            const std::set<std::string> left = Files(logs);
            if (!t.Kept) {
                EXPECT_TRUE(left.empty()) << "left: " << *left.begin() << " of " << left.size();
                continue;
            }
            const std::string name = std::string(t.Kept) + "test_data_" + UserName() + std::to_string(c.Pid) + ".log";
            ASSERT_EQ(left.count(name), 1u) << name;
            // a whole log of the connections, not only the disconnect's line
            EXPECT_GT(ReadAll(logs + "/" + name).size(), 1000u);
        }
    }
}

// Without Logdir in its section the driver writes to /tmp: nothing of the child's is left there.
TEST(PgDriverLogs, NoLogFileIsLeftInTmpWithoutLogdir) {
    DBTEST_REQUIRE_PG();
    ASSERT_FALSE(kChild);
    const std::string dir = testutil::TempFolder("pgdriverlogtmp");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "odbcinst.ini") << "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nCommLog=1\nDebug=1\n";
    const TChild c = RunCase(dir, "3|||/tmp");
    ASSERT_TRUE(WIFEXITED(c.Status) && WEXITSTATUS(c.Status) == 0) << "status " << c.Status;
    const std::string tail = "test_data_" + UserName() + std::to_string(c.Pid) + ".log";
    for (const std::string& name : {"/tmp/psqlodbc_" + tail, "/tmp/mylog_" + tail}) {
        struct stat st {};
        EXPECT_NE(lstat(name.c_str(), &st), 0) << name;
        unlink(name.c_str());
    }
}

// A file in the log file's name before the first connect is the user's: kept
// with what it held; a link there is no file of the driver's: neither it nor
// what it points to is removed.
TEST(PgDriverLogs, WhatWasThereBeforeIsKept) {
    DBTEST_REQUIRE_PG();
    ASSERT_FALSE(kChild);
    TShortFolder logRoot;
    ASSERT_FALSE(logRoot.Path.empty());
    const std::string root = testutil::TempFolder("pgdriverlogkept");
    ASSERT_FALSE(root.empty());
    for (const std::string first : {"file", "link"}) {
        SCOPED_TRACE(first);
        const std::string dir = root + first, logs = logRoot.Path + "/" + first;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
        std::ofstream(logs + "/target") << "target\n";
        std::ofstream(dir + "/odbcinst.ini") << "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nCommLog=1\nDebug=0\nLogdir="
                                             << logs << "\n";
        const TChild c = RunCase(dir, "2||" + first + "|" + logs);
        ASSERT_TRUE(WIFEXITED(c.Status) && WEXITSTATUS(c.Status) == 0) << "status " << c.Status;
        const std::string name = CommLogFile(logs, c.Pid);
        struct stat st {};
        ASSERT_EQ(lstat(name.c_str(), &st), 0) << name;
        EXPECT_EQ(S_ISLNK(st.st_mode), first == "link");
        EXPECT_EQ(ReadAll(first == "link" ? logs + "/target" : name).rfind(first == "link" ? "target\n" : "kept\n", 0), 0u);
    }
}
