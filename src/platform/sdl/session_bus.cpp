// The desktop's message bus. SDL's video connects to the session bus to keep
// the screensaver away while a game runs. Where no session bus runs (a bare
// X server, a kiosk, Xvfb), D-Bus would have `dbus-launch` start one for the
// display: a process looked for along the PATH and started before the
// window can open (5 ms here even where it is not installed), and a bus
// left running that the desktop never asked for. So when no bus is named
// and none waits at its usual place, SDL is told there is none; the X
// server's own screensaver is still kept away.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "backend.h"

namespace platform::sdl {
namespace {

// Where D-Bus looks first for the session bus of the user's login.
bool user_bus_socket_exists() {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime_dir || !*runtime_dir) return false;
    struct stat status {};
    return stat((std::string(runtime_dir) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

void skip_absent_session_bus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") || user_bus_socket_exists()) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace platform::sdl
