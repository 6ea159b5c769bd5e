// window-timer: how long a program takes to show its window and its first
// picture on an X server without a window manager (Xvfb).
//
// usage: window-timer TITLE COMMAND [ARGUMENT...]
//
// Starts COMMAND and watches the X server of $DISPLAY: the time from the
// start to the mapping of a top-level window named TITLE (named when it is
// mapped or soon after: an SDL 1.2 program names its window once it is on
// the screen), and to the first moment that window shows anything but black
// (looked at every millisecond along its middle row and column). Prints
//   window 31.2 ms, first frame 45.0 ms
// then ends COMMAND with SIGINT and waits for it. Exit status 1 when the
// window or its picture does not come within ten seconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(10);

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A window that goes away while it is looked at is no reason to stop.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// What the command prints (another game's banner, say) goes nowhere: the
// timer's own line is its output.
pid_t start_command(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) dup2(nowhere, STDOUT_FILENO);
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

bool has_name(Display* x, Window window, std::string_view title) {
    char* name = nullptr;
    const bool same = XFetchName(x, window, &name) && name && title == name;
    if (name) XFree(name);
    return same;
}

// A top-level window mapped since the start, and when.
struct Mapped {
    Window window = 0;
    double at_ms = 0;
};

// The window named title among those the next events map, or among those
// mapped before that have been named since, if any; a program may make its
// window anew (for OpenGL, say) and show the picture in the new one.
std::optional<Mapped> newly_mapped(Display* x, std::string_view title, Clock::time_point start,
                                   std::vector<Mapped>& unnamed) {
    while (XPending(x)) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == MapNotify) unnamed.push_back({event.xmap.window, milliseconds_since(start)});
    }
    std::optional<Mapped> named;
    std::erase_if(unnamed, [&](const Mapped& mapped) {
        if (!has_name(x, mapped.window, title)) return false;
        named = mapped;
        return true;
    });
    return named;
}

bool has_ended(pid_t command) {
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(command), &info, WEXITED | WNOHANG | WNOWAIT);
    return info.si_pid != 0;
}

std::optional<Mapped> wait_for_window(Display* x, std::string_view title, pid_t command, Clock::time_point start,
                                      Clock::time_point deadline, std::vector<Mapped>& unnamed) {
    while (Clock::now() < deadline && !has_ended(command)) {
        if (const std::optional<Mapped> window = newly_mapped(x, title, start, unnamed)) return window;
        pollfd connection{ConnectionNumber(x), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    return std::nullopt;
}

bool shows_anything_but_black(Display* x, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, window, &attributes) || attributes.width <= 0) return false;
    const int width = attributes.width, height = attributes.height;
    for (const bool row : {true, false}) {
        XImage* image = row ? XGetImage(x, window, 0, height / 2, width, 1, AllPlanes, ZPixmap)
                            : XGetImage(x, window, width / 2, 0, 1, height, AllPlanes, ZPixmap);
        if (!image) continue;
        bool lit = false;
        for (int i = 0; i < (row ? width : height) && !lit; ++i)
            lit = (row ? XGetPixel(image, i, 0) : XGetPixel(image, 0, i)) & 0xFFFFFF;
        XDestroyImage(image);
        if (lit) return true;
    }
    return false;
}

bool wait_for_picture(Display* x, std::string_view title, Window window, Clock::time_point start,
                      Clock::time_point deadline, std::vector<Mapped>& unnamed) {
    const timespec millisecond{0, 1000000};
    while (Clock::now() < deadline) {
        if (const std::optional<Mapped> again = newly_mapped(x, title, start, unnamed)) window = again->window;
        if (shows_anything_but_black(x, window)) return true;
        nanosleep(&millisecond, nullptr);
    }
    return false;
}

void end_command(pid_t command) {
    kill(command, SIGINT);
    waitpid(command, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: window-timer TITLE COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fputs("window-timer: cannot open the X display (is DISPLAY set?)\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_x_error);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);

    const Clock::time_point start = Clock::now();
    const pid_t command = start_command(argv + 2);
    if (command < 0) {
        std::perror("window-timer: fork");
        return 1;
    }
    const Clock::time_point deadline = start + PATIENCE;
    std::vector<Mapped> unnamed;
    const std::optional<Mapped> window = wait_for_window(x, argv[1], command, start, deadline, unnamed);
    const double window_ms = window ? window->at_ms : milliseconds_since(start);
    const bool pictured = window && wait_for_picture(x, argv[1], window->window, start, deadline, unnamed);
    const double picture_ms = milliseconds_since(start);
    end_command(command);
    XCloseDisplay(x);
    if (!window) {
        std::fprintf(stderr, "window-timer: no window named \"%s\" appeared\n", argv[1]);
        return 1;
    }
    if (!pictured) {
        std::fputs("window-timer: the window stayed black\n", stderr);
        return 1;
    }
    std::printf("window %.1f ms, first frame %.1f ms\n", window_ms, picture_ms);
    return 0;
}
