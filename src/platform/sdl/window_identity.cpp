// What the desktop knows our windows by. A dock or task bar matches a window
// to its desktop entry by the window's class (X11's WM_CLASS, Wayland's app
// id), which must be the application id the entry names; it then shows the
// entry's name and icon. A game started where no entry is installed (the
// build tree, say) still brings its own icon, drawn by the archive tool at
// build time (window_icon_pixels.h), so nothing is drawn or read at start-up.
#include <cstdlib>

#include "backend.h"
#include "window_icon_pixels.h"

namespace platform::sdl {

void name_the_application() {
    // SDL 2 takes the class from its environment when video starts, on X11
    // and on Wayland; a class the user set stays.
    setenv("SDL_VIDEO_X11_WMCLASS", QF_APP_ID, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", QF_APP_ID, 0);
    // The name the sound server and the screensaver's inhibition show.
    SDL_SetHint(SDL_HINT_APP_NAME, "Quarryfall");
}

void give_window_icon(SDL_Window* window) {
    // SDL only reads the pixels, and copies them into the window's property.
    const OwnedSurface icon(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(WINDOW_ICON_RGBA),
                                                               WINDOW_ICON_SIZE, WINDOW_ICON_SIZE, 32,
                                                               WINDOW_ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32));
    if (icon) SDL_SetWindowIcon(window, icon.get());
}

}  // namespace platform::sdl
