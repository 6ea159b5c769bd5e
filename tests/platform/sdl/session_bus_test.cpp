// SDL is told there is no session bus only when none runs: none named, and
// no socket where the user's login keeps it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "backend.h"

namespace {

namespace fs = std::filesystem;
using platform::sdl::skip_absent_session_bus;

// An environment variable set or removed for one test, put back after it.
struct EnvironmentVariable {
    std::string name;
    // Empty when the variable was unset at construction, so the destructor unsets it rather than
    // setting it to an empty string.
    std::optional<std::string> before;

    // The old value is read before anything changes; a nullopt value removes the variable instead
    // of setting it.
    EnvironmentVariable(std::string variable, std::optional<std::string> value) : name(std::move(variable)) {
        if (const char* old = std::getenv(name.c_str())) before = old;
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ~EnvironmentVariable() {
        if (before)
            setenv(name.c_str(), before->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// What stands under the name "bus" in the runtime directory.
enum class Bus { NONE, SOCKET, REGULAR_FILE };

// A runtime directory with a listening socket, a plain file or nothing
// under the name "bus".
fs::path runtime_dir_with(Bus bus, int& listener) {
    // The process id keeps concurrent test processes apart; remove_all first clears anything a
    // previous case or run left there.
    const fs::path dir = fs::temp_directory_path() / ("qf-session-bus-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directory(dir);
    const fs::path path = dir / "bus";
    // A file exists at the path but is not a socket, which must still count as no bus.
    if (bus == Bus::REGULAR_FILE) std::ofstream(path) << "not a socket";
    if (bus == Bus::SOCKET) {
        // The listener stays -1 unless a socket is made, and the caller closes it.
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most sizeof sun_path - 1 bytes are copied, and the zeroed struct keeps the
        // terminator.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener, 1), 0);
    }
    return dir;
}

TEST(SdlSessionBus, IsSkippedOnlyWhenNoneIsNamedAndNoneWaitsInTheRuntimeDirectory) {
    struct Case {
        const char* name;
        std::optional<std::string> address;
        bool runtime_dir;
        Bus bus;
        std::optional<std::string> address_after;
    };
    // A named address is always kept as it is, and a listening socket leaves the variable unset;
    // every other case must end with "disabled:".
    const Case cases[] = {
        {"a bus named", "unix:path=/run/user/1000/bus", false, Bus::NONE, "unix:path=/run/user/1000/bus"},
        {"a bus named, none in the runtime directory", "unix:abstract=/tmp/x", true, Bus::NONE, "unix:abstract=/tmp/x"},
        {"the login's bus in the runtime directory", std::nullopt, true, Bus::SOCKET, std::nullopt},
        {"no runtime directory", std::nullopt, false, Bus::NONE, "disabled:"},
        {"a runtime directory without a bus", std::nullopt, true, Bus::NONE, "disabled:"},
        {"a plain file named bus", std::nullopt, true, Bus::REGULAR_FILE, "disabled:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int listener = -1;
        const fs::path dir = runtime_dir_with(c.bus, listener);
        // These are locals of the loop body, so both variables are put back at the end of each
        // case, before the next one sets its own.
        const EnvironmentVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const EnvironmentVariable runtime("XDG_RUNTIME_DIR",
                                          c.runtime_dir ? std::optional(dir.string()) : std::nullopt);
        skip_absent_session_bus();
        const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.address_after);
        // The socket is closed before its directory is removed.
        if (listener >= 0) close(listener);
        fs::remove_all(dir);
    }
}

}  // namespace
