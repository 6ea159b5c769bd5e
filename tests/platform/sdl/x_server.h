// An X server of the test's own: Xvfb on a display number it picks itself,
// without a window manager; stopped when the record goes. And how to find a
// window of ours on it.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// How the server is reached, and whether it can share memory with its
// clients (MIT-SHM), as one on another machine cannot.
enum class XServerKind {
    LOCAL,                  // through a local socket, ":N"
    WITHOUT_SHARED_MEMORY,  // the same without MIT-SHM
    OVER_THE_NETWORK,       // through TCP, "127.0.0.1:N", as a remote or tunnelled display
};

struct XServer {
    pid_t pid = -1;
    std::string display;

    bool start(XServerKind kind = XServerKind::LOCAL) {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(pipe_ends[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(pipe_ends[1]);
            std::vector<const char*> arguments = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24"};
            if (kind == XServerKind::OVER_THE_NETWORK)
                arguments.insert(arguments.end(), {"-listen", "tcp"});
            else
                arguments.insert(arguments.end(), {"-nolisten", "tcp"});
            if (kind == XServerKind::WITHOUT_SHARED_MEMORY)
                arguments.insert(arguments.end(), {"-extension", "MIT-SHM"});
            arguments.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(arguments.data()));
            _exit(127);
        }
        close(pipe_ends[1]);
        // The number comes first, its newline in a second write: a pipe
        // closed in between would end the server.
        std::string number;
        char c = 0;
        while (pid > 0 && number.size() < 16 && read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipe_ends[0]);
        if (c != '\n' || number.empty()) return false;
        display = (kind == XServerKind::OVER_THE_NETWORK ? "127.0.0.1:" : ":") + number;
        return true;
    }
    ~XServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// The top-level window shown with this title; 0 when there is none.
inline ::Window find_top_level(::Display* x, const char* title) {
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        char* name = nullptr;
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(x, children[i], &name) && name && std::string(name) == title)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}
