// Whether a window system can be reached, asked before any window toolkit is
// started: the toolkit's X platform ends the process (an abort) when the
// display it is told of cannot be opened, so the program asks first and runs
// without windows, or says why it cannot start, instead.
#pragma once
#include <string>

namespace display {

// A connection to the X server that Display names (":0", "localhost:10.0",
// ...), made through the X connection library (libxcb, loaded for it alone).
// Keep it until the toolkit has made its own: an X server left by its last
// client resets itself and refuses connections meanwhile, so a probe that
// closed at once could make the toolkit's connection fail.
class TXServerConnection {
public:
    explicit TXServerConnection(const std::string& Display);
    ~TXServerConnection();
    TXServerConnection(const TXServerConnection&) = delete;
    TXServerConnection& operator=(const TXServerConnection&) = delete;
    // False when Display is empty, the library is missing or the server did not answer.
    bool Connected() const { return FConnected; }

private:
    void* FLibrary = nullptr;
    void* FConnection = nullptr;
    bool FConnected = false;
};

// True when the Wayland compositor's socket accepts a connection: WaylandDisplay
// is an absolute path or a name in RuntimeDir ("wayland-0" when empty but
// RuntimeDir is given). False when neither names a socket.
bool WaylandReachable(const std::string& WaylandDisplay, const std::string& RuntimeDir);

}  // namespace display
