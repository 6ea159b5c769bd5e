// The window: opened only when there is something to show, so a start that
// fails at once (no "quarfal.dat") never flashes one, and a machine without
// a display can still print that message.
//
// A VGA monitor showed 320 x 200 (and the 640 x 400 text mode) on a 4:3
// screen, so pixels were taller than wide. We keep that shape: the picture is
// first enlarged nearest-neighbour by whole factors (crisp pixel edges), then
// scaled smoothly the last bit to the 4:3 box, which blurs at most one row or
// column at each pixel edge instead of making rows uneven.
//
// Our own scaler writes the finished box straight into the window's pixels,
// and only the part that changed; on an X server, into pixels the server
// shares with us (shared_pixels.cpp), so that handing a picture over costs
// no wait. A 320 x 200 picture needs no graphics card, and leaving OpenGL
// unloaded keeps the program small and its window quick to appear (its
// driver alone weighs more than the whole game). On
// request (--gpu) a graphics card does the two steps itself (a render
// target, then a linear copy), in step with the display's refresh.
//
// The box is always fitted to the window's real size, which SDL does not
// always know: without a window manager nobody carries out a switch to
// fullscreen, yet SDL takes the window to be as large as the display.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "backend.h"
#include "window.h"

namespace platform::sdl {
namespace {

constexpr const char* TITLE = "Quarryfall";
constexpr auto TITLE_NOTE_TIME = std::chrono::seconds(2);

// Without a display SDL falls back to drivers that draw nowhere; a player
// could then neither see nor type, so that counts as no display unless
// someone asked for such a driver by name.
bool shows_on_a_screen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && name == asked;
}

// The largest whole multiple of 320 x 240 that takes up to 80 % of the
// desktop: big enough to play, small enough to leave the desktop usable.
SDL_Point default_window_size() {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int factor = std::max(1, std::min(usable.w * 4 / 5 / 320, usable.h * 4 / 5 / 240));
    return {320 * factor, 240 * factor};
}

int display_refresh_ms(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0 || mode.refresh_rate <= 0) return 16;
    return std::max(1, 1000 / mode.refresh_rate);
}

}  // namespace

Window& the_window() {
    static Window window;
    return window;
}

SDL_Point real_size(Window& w) {
    if (!w.real_size) w.real_size = drawable_size(w.window.get());
    return *w.real_size;
}

// The largest 4:3 rectangle centred in the output.
SDL_Rect letterbox(int output_width, int output_height) {
    int width = output_width;
    int height = output_width * 3 / 4;
    if (height > output_height) {
        height = output_height;
        width = output_height * 4 / 3;
    }
    return {(output_width - width) / 2, (output_height - height) / 2, width, height};
}

bool window_is_open() { return the_window().window != nullptr; }

bool open_window() {
    Window& w = the_window();
    if (w.window) return true;
    if (w.no_display) return false;
    // When we draw into the window's own pixels, they should go straight to
    // the X server, not through yet another (software) renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    name_the_application();
    skip_absent_session_bus();
    keep_compose_table_compiled();
    keep_x_errors();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        w.no_display = true;
        return false;
    }
    if (!shows_on_a_screen()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display found (is DISPLAY or WAYLAND_DISPLAY set?)");
        w.no_display = true;
        return false;
    }
    const SDL_Point size = default_window_size();
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // SDL's graphics card renderers draw with OpenGL; a window made for it
    // from the start need not be made again (and flash) when one is created.
    if (w.gpu_wanted)
        w.window.reset(SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                        flags | SDL_WINDOW_OPENGL));
    if (!w.window)
        w.window.reset(SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags));
    if (!w.window) {
        close_window();
        w.no_display = true;
        return false;
    }
    if (w.gpu_wanted) {
        w.renderer = create_gpu_renderer(w.window.get());
        if (w.renderer)
            w.rows_from_bottom = counts_rows_from_bottom(w.renderer.get());
        else
            std::fprintf(stderr, "Quarryfall: cannot draw through the graphics card (%s); drawing without it\n",
                         SDL_GetError());
    }
    if (!w.renderer && !shared_pixels(w.window.get(), size.x, size.y) && !SDL_GetWindowSurface(w.window.get())) {
        close_window();
        w.no_display = true;
        return false;
    }
    give_window_icon(w.window.get());
    SDL_SetWindowMinimumSize(w.window.get(), 320, 240);
    w.refresh_ms = display_refresh_ms(w.window.get());
    SDL_StartTextInput();
    return true;
}

void forget_textures() {
    Window& w = the_window();
    w.enlarged.reset();
    w.source.reset();
}

void close_window() {
    Window& w = the_window();
    stop_gamepads();
    forget_textures();
    drop_shared_pixels();
    // The renderer goes before its window.
    w.renderer.reset();
    w.window.reset();
    w.rows_from_bottom = false;
    w.drawn_pixels = nullptr;
    w.real_size.reset();
    w.title_back_at.reset();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void show_title_note(const std::string& note) {
    Window& w = the_window();
    if (!w.window) return;
    SDL_SetWindowTitle(w.window.get(), (std::string(TITLE) + ": " + note).c_str());
    w.title_back_at = std::chrono::steady_clock::now() + TITLE_NOTE_TIME;
}

void restore_title_when_due() {
    Window& w = the_window();
    if (!w.window || !w.title_back_at || std::chrono::steady_clock::now() < *w.title_back_at) return;
    SDL_SetWindowTitle(w.window.get(), TITLE);
    w.title_back_at.reset();
}

int milliseconds_until_title_restored() {
    const Window& w = the_window();
    if (!w.window || !w.title_back_at) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*w.title_back_at - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

void toggle_fullscreen() {
    Window& w = the_window();
    if (!w.window) return;
    const bool fullscreen =
        (SDL_GetWindowFlags(w.window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(w.window.get(), fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The mouse has no use in the game; keep it off a fullscreen picture.
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
    forget_window_size();
    mark_screen_stale();
}

void forget_window_size() { the_window().real_size.reset(); }

void use_gpu_renderer(bool wanted) { the_window().gpu_wanted = wanted; }

int refresh_interval_ms() { return the_window().refresh_ms; }

void show_picture(std::span<const std::uint32_t> pixels, int width, int height, const SDL_Rect& changed) {
    Window& w = the_window();
    if (!w.window) return;
    // A graphics card redraws the whole window at no cost worth saving.
    if (w.renderer)
        show_with_card(w, pixels, width, height);
    else
        show_on_cpu(w, pixels, width, height, changed);
}

}  // namespace platform::sdl
