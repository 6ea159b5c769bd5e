// The window's real size. SDL keeps its own idea of it, which a window
// manager normally keeps true; without one (a kiosk session, Xvfb) nobody
// carries out a switch to fullscreen, the X window keeps its size, and SDL
// takes it to be as large as the display all the same, even after the
// switch back. So on X11 the server is asked; elsewhere SDL is believed.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "backend.h"

namespace platform::sdl {

SDL_Point drawable_size(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width,
                         &height, &border, &depth))
            return {static_cast<int>(width), static_cast<int>(height)};
    }
    SDL_Point size{};
    SDL_GetWindowSizeInPixels(window, &size.x, &size.y);
    return size;
}

}  // namespace platform::sdl
