// bare-window: the least an SDL program can do to show a picture, the floor
// the game's start-up is compared with (tools/measure_startup.sh). It starts
// SDL's video, opens a window of the size the game opens (the largest whole
// multiple of 320 x 240 within 80 % of the desktop), fills its pixels with
// one grey, presents them once and waits for the window to be closed or for
// SIGINT. It reads no file, draws no icon, starts no gamepads and no sound.
// Like the game it hands its pixels straight to the window system: through
// a renderer, SDL would first load OpenGL and make the window again.
//
// usage: bare-window [TITLE]   (default "bare window")
#include <SDL.h>

#include <algorithm>

int main(int argc, char** argv) {
    const char* title = argc > 1 ? argv[1] : "bare window";
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("bare-window: %s", SDL_GetError());
        return 1;
    }
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int factor = std::max(1, std::min(usable.w * 4 / 5 / 320, usable.h * 4 / 5 / 240));
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * factor,
                                          240 * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        SDL_Log("bare-window: %s", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x80, 0x80, 0x80));
    SDL_UpdateWindowSurface(window);
    SDL_Event event{};
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) continue;
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
