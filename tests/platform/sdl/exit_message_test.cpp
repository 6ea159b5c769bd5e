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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

// ---- several messages in one run ---------------------------------------------

// What the program does on its console: text, a switch of the video mode,
// or a look for a key (a wait, as the menu's).
struct ConsoleStep {
    int mode = -1;  // a mode to switch to; PRINT or POLL
    const char* text = "";
};
constexpr int PRINT = -1, POLL = -2;
constexpr ConsoleStep to_text{platform::MODE_TEXT}, to_graphics{platform::MODE_GRAPHICS}, poll{POLL};
ConsoleStep print(const char* text) { return {PRINT, text}; }

// Without `polls` the program's waits are left out (they need a window).
void run_steps(const std::vector<ConsoleStep>& steps, bool polls = true) {
    for (const ConsoleStep& step : steps) {
        if (step.mode == POLL) {
            if (polls) platform::key_waiting();
        } else if (step.mode == PRINT) {
            platform::console_print(step.text);
        } else {
            platform::set_video_mode(static_cast<std::uint8_t>(step.mode));
        }
    }
}

// A high score that could not be saved (its message waits for a key), the
// menu again, and later the settings.
// clang-format off
const std::vector<ConsoleStep> SAVES_THAT_FAIL = {
    to_graphics, poll, to_text, print("Can't open high scores file"), poll,
    to_graphics, poll, to_text, print("Couldn't create configuration file"),
};
// clang-format on
const std::vector<ConsoleStep> NO_ARCHIVE = {print("Can't find \"quarfal.dat\"! \r\n")};

// The real way out, in a child of the test: the steps, in a window nobody
// sees, then the end with status 1, with the standard output and error as
// given. Returns the status.
int end_in_child(const std::vector<ConsoleStep>& steps, int output, int error) {
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::reset_display();
        run_steps(steps);
        platform::exit_program(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The standard output keeps the original's bytes, each message glued to the
// one before as the original printed them; the error output has each on a
// line of its own, and after a missing archive where the game looked.
TEST(ExitMessage, EachMessageIsALineOfItsOwnOnTheErrorOutput) {
    struct Case {
        const char* what;
        std::vector<ConsoleStep> steps;
        std::string output;
        std::string error_starts;  // the error output, up to the hint
        bool hint = false;
    };
    const Case cases[] = {
        {"two saves that fail", SAVES_THAT_FAIL, "Can't open high scores fileCouldn't create configuration file",
         "Can't open high scores file\nCouldn't create configuration file\n"},
        {"no archive", NO_ARCHIVE, "Can't find \"quarfal.dat\"! \r\n", "Can't find \"quarfal.dat\"!\n", true},
        {"a high score that could not be saved, then Quit",
         {to_graphics, poll, to_text, print("Can't open high scores file"), poll, to_graphics, poll, to_text},
         "Can't open high scores file",
         "Can't open high scores file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        const int output = open((scratch.path / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int error = open((scratch.path / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(end_in_child(c.steps, output, error), 1);
        close(output);
        close(error);
        EXPECT_EQ(scratch.read("out"), c.output);
        const std::string told = scratch.read("err");
        EXPECT_EQ(told.substr(0, c.error_starts.size()), c.error_starts);
        const std::string hint = told.substr(std::min(told.size(), c.error_starts.size()));
        if (c.hint) {
            EXPECT_TRUE(hint.starts_with("Looked in \"" + fs::current_path().string() + "\"")) << hint;
            EXPECT_NE(hint.find("./play.sh"), std::string::npos) << hint;
            EXPECT_EQ(std::count(hint.begin(), hint.end(), '\n'), 1) << hint;
        } else {
            EXPECT_EQ(hint, "");
        }
    }
}

// On the terminal that shows the standard output the messages are not told
// twice: the error output adds only the line end each lacked, so that each
// stands on a line of its own there too, and the prompt after them.
TEST(ExitMessage, OnTheTerminalEachMessageEndsItsLine) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(screen, 0);
    EXPECT_EQ(end_in_child(SAVES_THAT_FAIL, screen, screen), 1);
    close(screen);
    std::string shown;
    char bytes[256];
    for (ssize_t got; (got = read(terminal, bytes, sizeof bytes)) > 0;) shown.append(bytes, static_cast<size_t>(got));
    close(terminal);
    // The terminal ends each line with a carriage return as well.
    EXPECT_EQ(shown, "Can't open high scores file\r\nCouldn't create configuration file\r\n");
}

// The message window shows the same: each message from a row of its own, a
// long hint broken between words no wider than the game's longest message.
TEST(ExitMessage, TheWindowShowsEachMessageFromARowOfItsOwn) {
    auto rows_of = [](const platform::TextConsole& screen) {
        std::vector<std::string> rows;
        for (int row = 0; row < platform::TEXT_ROWS; ++row) {
            std::string line;
            for (int column = 0; column < platform::TEXT_COLUMNS; ++column)
                line += screen.cells[row * platform::TEXT_COLUMNS + column].character;
            line.erase(line.find_last_not_of(' ') + 1);
            rows.push_back(line);
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    };
    const std::string long_hint(std::string(50, 'a') + " " + std::string(20, 'b') + "\n");
    struct Case {
        const char* what;
        std::vector<ConsoleStep> steps;
        std::string hint;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"two saves that fail",
         SAVES_THAT_FAIL,
         "",
         {"Can't open high scores file", "Couldn't create configuration file"}},
        {"no archive, with a hint too long for a row",
         NO_ARCHIVE,
         long_hint,
         {"Can't find \"quarfal.dat\"!", std::string(50, 'a'), std::string(20, 'b')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::reset_display();
        run_steps(c.steps, false);
        EXPECT_EQ(rows_of(platform::sdl::last_words_screen(platform::the_display(), c.hint)), c.rows);
    }
    platform::reset_display();
}

}  // namespace
