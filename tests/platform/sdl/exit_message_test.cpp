// A game that ends with a message tells it to a player who started it from
// a desktop menu and has no terminal: the text as printed stays on the
// standard output, a copy with plain line ends goes to the error stream, and
// with a window system there a small window shows it until it is closed.
// The real program is run on a damaged "quarfal.dat".
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "backend.h"
#include "platform/sdl/x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* DAMAGED_OUTPUT = "\"quarfal.dat\" is damaged! \r\n";
constexpr const char* DAMAGED_COPY = "\"quarfal.dat\" is damaged!\n";

struct Scratch {
    fs::path path = fs::temp_directory_path() / ("quarryfall-exit-" + std::to_string(getpid()));
    Scratch() {
        fs::remove_all(path);
        fs::create_directories(path / "home");
        std::ofstream(path / "quarfal.dat") << "not a picture archive";
    }
    ~Scratch() { fs::remove_all(path); }
    std::string read(const char* name) const {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// The game in the scratch directory with the display given (empty: none).
pid_t start_game(const Scratch& scratch, const std::string& display, const char* video_driver) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(scratch.path.c_str()) != 0) _exit(127);
        dup2(open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        dup2(open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        clearenv();
        setenv("HOME", (scratch.path / "home").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        if (video_driver) setenv("SDL_VIDEODRIVER", video_driver, 1);
        execl(QF_GAME_EXE, QF_GAME_EXE, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The exit status once the game has ended within the time; -1 if it has not.
int status_within(pid_t pid, std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

// What a window manager sends when the player clicks the close button.
void ask_to_close(::Display* x, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

int count_pixels(::Display* x, ::Window window, unsigned long colour) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, window, &attributes);
    XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    int count = 0;
    for (int y = 0; y < attributes.height; ++y)
        for (int px = 0; px < attributes.width; ++px) count += (XGetPixel(image, px, y) & 0xFFFFFF) == colour;
    XDestroyImage(image);
    return count;
}

TEST(ExitMessage, WithoutAWindowSystemTheTextGoesToBothStreamsAndTheGameEnds) {
    // No display at all, and one that nobody can see.
    XServer server;
    const bool have_x = server.start();
    struct Case {
        const char* what;
        std::string display;
        const char* video_driver;
    };
    for (const Case& c : {Case{"no display", "", nullptr}, Case{"SDL's dummy driver", server.display, "dummy"}}) {
        if (!have_x && !c.display.empty()) continue;
        SCOPED_TRACE(c.what);
        Scratch scratch;
        const pid_t game = start_game(scratch, c.display, c.video_driver);
        const int status = status_within(game, 10s);
        if (status < 0) kill(game, SIGKILL), waitpid(game, nullptr, 0);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(scratch.read("out"), DAMAGED_OUTPUT);
        EXPECT_EQ(scratch.read("err"), DAMAGED_COPY);
    }
}

TEST(ExitMessage, WithAWindowSystemAWindowShowsTheTextUntilThePlayerClosesIt) {
    XServer server;
    if (!server.start()) GTEST_SKIP() << "needs Xvfb";
    ::Display* x = XOpenDisplay(server.display.c_str());
    ASSERT_NE(x, nullptr);
    Scratch scratch;
    const pid_t game = start_game(scratch, server.display, nullptr);
    ::Window window = 0;
    for (int tries = 0; tries < 1000 && !window && status_within(game, 10ms) < 0; ++tries)
        window = find_top_level(x, "Quarryfall");
    ASSERT_NE(window, 0u) << scratch.read("err");
    std::this_thread::sleep_for(300ms);

    EXPECT_EQ(status_within(game, 0ms), -1) << "the game ended before its message was closed";
    EXPECT_EQ(scratch.read("out"), DAMAGED_OUTPUT);
    EXPECT_EQ(scratch.read("err"), DAMAGED_COPY);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(x, window, &hint));
    EXPECT_STREQ(hint.res_class, "org.quarryfall.Quarryfall");
    XFree(hint.res_name);
    XFree(hint.res_class);
    // White text (the message's colour, 15) on black.
    EXPECT_GT(count_pixels(x, window, 0xFFFFFF), 100);
    EXPECT_GT(count_pixels(x, window, 0x000000), 1000);

    ask_to_close(x, window);
    const int status = status_within(game, 10s);
    if (status < 0) kill(game, SIGKILL), waitpid(game, nullptr, 0);
    EXPECT_EQ(status, 1);
    XCloseDisplay(x);
}

// The copy on the error stream holds the lines as the console shows them.
TEST(ExitMessage, TheCopyHasPlainLineEndsAndNoSpacesAtTheirEnds) {
    struct Case {
        const char* printed;
        const char* copy;
    };
    const Case cases[] = {
        {"Can't find \"quarfal.dat\"! \r\n", "Can't find \"quarfal.dat\"!\n"},
        {"Not enough memory!\n\rTry removing resident programs from memory (TSRs).....\n\r",
         "Not enough memory!\nTry removing resident programs from memory (TSRs).....\n"},
        {"Couldn't create configuration file", "Couldn't create configuration file\n"},
        {"first\r\n\r\nthird\r\n", "first\n\nthird\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        platform::set_video_mode(platform::MODE_TEXT);
        platform::console_print(c.printed);
        EXPECT_EQ(platform::sdl::console_message(platform::the_display().console), c.copy) << c.printed;
    }
    platform::set_video_mode(platform::MODE_TEXT);
}

}  // namespace
