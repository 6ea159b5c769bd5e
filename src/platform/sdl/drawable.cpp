// What the back-end asks of the X server itself. The window's real size:
// SDL keeps its own idea of it, which a window manager normally keeps true;
// without one (a kiosk session, Xvfb) nobody carries out a switch to
// fullscreen, the X window keeps its size, and SDL takes it to be as large
// as the display all the same, even after the switch back. So on X11 the
// server is asked; elsewhere SDL is believed. And the server's errors.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "backend.h"

namespace platform::sdl {

namespace {

XErrorHandler xlib_error_handler = nullptr;

// SDL wakes its own wait for events by sending an event to the window over a
// second connection. When the window closes just as a key comes in (the key
// that quits), the server may carry out the close first and refuse the
// wake-up; the refusal is read as SDL closes that connection, and Xlib's own
// handler would end the program with status 1, as if it had failed. Every
// other error goes to Xlib's handler as before.
int on_x_error(::Display* display, XErrorEvent* error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
    return xlib_error_handler(display, error);
}

}  // namespace

void keep_x_errors() {
    if (!xlib_error_handler) xlib_error_handler = XSetErrorHandler(on_x_error);
}

SDL_Point drawable_size(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth))
            return {static_cast<int>(width), static_cast<int>(height)};
    }
    SDL_Point size{};
    SDL_GetWindowSizeInPixels(window, &size.x, &size.y);
    return size;
}

}  // namespace platform::sdl
