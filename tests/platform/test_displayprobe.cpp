// The display probe asked before the toolkit starts: an X server that runs
// (a private Xvfb) is reached, one that is gone or was never there is not;
// a Wayland socket that listens is reached, a missing one or a plain file is not.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "DisplayProbe.h"
#include "TestUtil.h"

namespace {

bool Exists(const std::string& Path) {
    struct stat st {};
    return stat(Path.c_str(), &st) == 0;
}

// A display number with no server, socket or lock.
int FreeDisplay() {
    for (int n = 131; n < 500; ++n)
        if (!Exists("/tmp/.X11-unix/X" + std::to_string(n)) && !Exists("/tmp/.X" + std::to_string(n) + "-lock")) return n;
    return -1;
}

bool Reaches(const std::string& Display) { return display::TXServerConnection(Display).Connected(); }

// An X server with no other client resets itself when its last client leaves
// and refuses connections meanwhile: while the probe's connection is held,
// the connections after it (the toolkit's) are all taken.
TEST(DisplayProbe, AnXServerIsReachedWhileItRunsAndNotOnceItIsGone) {
    const int n = FreeDisplay();
    ASSERT_GE(n, 0);
    const std::string display = ":" + std::to_string(n);
    EXPECT_FALSE(Reaches(display)) << "nobody serves it yet";
    EXPECT_FALSE(Reaches(""));
    EXPECT_FALSE(Reaches("no-such-host.invalid:0"));
    const pid_t xvfb = fork();
    ASSERT_GE(xvfb, 0);
    if (xvfb == 0) {
        execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::unique_ptr<display::TXServerConnection> probe;
    for (int i = 0; i < 300 && !(probe && probe->Connected()); ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        probe = std::make_unique<display::TXServerConnection>(display);
    }
    EXPECT_TRUE(probe->Connected()) << "Xvfb on " << display;
    int taken = 0;
    for (int i = 0; i < 8; ++i) taken += Reaches(i % 2 ? display + ".0" : display) ? 1 : 0;
    EXPECT_EQ(taken, 8);
    probe.reset();
    kill(xvfb, SIGTERM);
    int status = 0;
    waitpid(xvfb, &status, 0);
    EXPECT_FALSE(Reaches(display)) << "gone";
}

TEST(DisplayProbe, AWaylandSocketIsReachedOnlyWhileItListens) {
    const std::string dir = testutil::TempFolder("displayprobe");
    ASSERT_FALSE(dir.empty());
    const std::string name = "wayland-test";
    const std::string path = dir + name;
    EXPECT_FALSE(display::WaylandReachable(name, dir.substr(0, dir.size() - 1)));
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.data(), path.size());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(listen(s, 4), 0);
    struct Case {
        std::string Wayland, RuntimeDir;
        bool Reached;
    };
    const std::string runtime = dir.substr(0, dir.size() - 1);
    for (const Case& c : {Case{name, runtime, true}, Case{path, "", true}, Case{path, "/nowhere", true},
                          Case{"wayland-none", runtime, false}, Case{name, "", false}, Case{"", "", false}}) {
        EXPECT_EQ(display::WaylandReachable(c.Wayland, c.RuntimeDir), c.Reached) << c.Wayland << " in " << c.RuntimeDir;
    }
    close(s);
    EXPECT_FALSE(display::WaylandReachable(name, runtime)) << "no longer listening";
    unlink(path.c_str());
    std::ofstream(path) << "x";
    EXPECT_FALSE(display::WaylandReachable(name, runtime)) << "a plain file";
}

}  // namespace
