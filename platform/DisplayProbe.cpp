/*
 * Probes the window systems without starting a toolkit. TXServerConnection loads libxcb at run
 * time, finds its connect, error and disconnect functions, and holds the connection until it is
 * destroyed; the destructor then disconnects and unloads the library. WaylandReachable builds the
 * compositor's socket path and tries a single Unix-socket connect.
 */
#include "DisplayProbe.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace display {

namespace {
using TDisconnect = void (*)(void*);
}  // namespace

TXServerConnection::TXServerConnection(const std::string& Display) {
    if (Display.empty()) return;
    // the library the toolkit's X platform itself uses
    FLibrary = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!FLibrary) return;
    using TConnect = void* (*)(const char*, int*);
    using THasError = int (*)(void*);
    auto connect = reinterpret_cast<TConnect>(dlsym(FLibrary, "xcb_connect"));
    auto hasError = reinterpret_cast<THasError>(dlsym(FLibrary, "xcb_connection_has_error"));
    // xcb_disconnect is checked here so that the destructor can call it whenever FConnection is
    // set.
    if (!connect || !hasError || !dlsym(FLibrary, "xcb_disconnect")) return;
    int screen = 0;
    // a failed connection is an object too (in its error state), freed as well
    FConnection = connect(Display.c_str(), &screen);
    FConnected = FConnection && hasError(FConnection) == 0;
}

TXServerConnection::~TXServerConnection() {
    // The disconnect runs before dlclose, while the library's code is still loaded.
    if (FConnection) reinterpret_cast<TDisconnect>(dlsym(FLibrary, "xcb_disconnect"))(FConnection);
    if (FLibrary) dlclose(FLibrary);
}

bool WaylandReachable(const std::string& WaylandDisplay, const std::string& RuntimeDir) {
    std::string path;
    if (!WaylandDisplay.empty() && WaylandDisplay[0] == '/')
        path = WaylandDisplay;
    else if (!RuntimeDir.empty())
        path = RuntimeDir + "/" + (WaylandDisplay.empty() ? std::string("wayland-0") : WaylandDisplay);
    sockaddr_un address {};
    // A path that does not fit in sun_path cannot be reached; the zeroed address supplies the
    // terminating zero after the memcpy.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const bool reached = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // The socket is closed at once: only whether connect succeeded matters.
    close(s);
    return reached;
}

}  // namespace display
