// The last word of a game that ends with a message ("quarfal.dat" missing or
// damaged, no memory, a settings file that cannot be made). Under DOS it
// stayed on the screen after the program; a game started from a desktop menu
// has no terminal to show it, so the console's text is shown in a small
// window of its own, as text mode showed it, until the player closes the
// window (or presses Enter, Esc or Space, or breaks).
#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "backend.h"

namespace platform::sdl {
namespace {

// A console pixel is drawn 2 pixels wide and 2.4 high: 640 x 400 at 4:3.
constexpr int ACROSS_TIMES = 2;
constexpr int DOWN_TIMES_IN_TENTHS = 24;

struct TextExtent {
    int columns = 0, rows = 0;
};

// The rows up to the last that holds a character, as wide as the widest.
TextExtent written_extent(const TextConsole& console) {
    TextExtent extent;
    for (int row = 0; row < TEXT_ROWS; ++row)
        for (int column = 0; column < TEXT_COLUMNS; ++column)
            if (console.cells[row * TEXT_COLUMNS + column].character != ' ') {
                extent.rows = row + 1;
                extent.columns = std::max(extent.columns, column + 1);
            }
    return extent;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // ARGB
};

// The written cells with a border of one empty cell, as the console draws
// them, without the cursor, enlarged to the shape text mode had.
Picture message_picture(const TextConsole& console, TextExtent extent) {
    TextConsole text = console;
    text.row = -1;  // no cursor
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(CONSOLE_PIXEL_WIDTH) * CONSOLE_PIXEL_HEIGHT);
    draw_text_console(text, screen);

    const int columns = std::min(extent.columns + 2, TEXT_COLUMNS);
    const int rows = std::min(extent.rows + 2, TEXT_ROWS);
    const int source_width = columns * CONSOLE_CELL_WIDTH, source_height = rows * CONSOLE_CELL_HEIGHT;
    // The border is black, as the console's background.
    std::vector<std::uint32_t> source(static_cast<std::size_t>(source_width) * source_height, screen[0]);
    const int left = columns > extent.columns ? 1 : 0, top = rows > extent.rows ? 1 : 0;
    for (int y = 0; y < extent.rows * CONSOLE_CELL_HEIGHT; ++y)
        for (int x = 0; x < extent.columns * CONSOLE_CELL_WIDTH; ++x)
            source[static_cast<std::size_t>(y + top * CONSOLE_CELL_HEIGHT) * source_width + x +
                   left * CONSOLE_CELL_WIDTH] = screen[static_cast<std::size_t>(y) * CONSOLE_PIXEL_WIDTH + x];

    Picture picture;
    picture.width = source_width * ACROSS_TIMES;
    picture.height = source_height * DOWN_TIMES_IN_TENTHS / 10;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    const ScaleAxis across = map_scale_axis(source_width, picture.width);
    const ScaleAxis down = map_scale_axis(source_height, picture.height);
    scale_picture(source, source_width, across, down, {0, picture.width}, {0, picture.height}, picture.pixels.data(),
                  picture.width);
    return picture;
}

bool window_system_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Only a window someone can see can be closed by someone.
bool real_video_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) != "dummy" && std::string_view(driver) != "offscreen";
}

void draw_picture(SDL_Window* window, Picture& picture) {
    SDL_Surface* target = SDL_GetWindowSurface(window);  // the window's own
    const OwnedSurface source(SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height,
                                                                 32, picture.width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (target && source) {
        SDL_BlitSurface(source.get(), nullptr, target, nullptr);
        SDL_UpdateWindowSurface(window);
    }
}

bool closes_the_message(const SDL_Event& event) {
    if (event.type == SDL_QUIT) return true;
    if (event.type == SDL_WINDOWEVENT) return event.window.event == SDL_WINDOWEVENT_CLOSE;
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    return key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_SPACE;
}

// Until the player closes it; a Ctrl+C in the terminal ends it too.
void wait_until_closed(SDL_Window* window, Picture& picture) {
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 250)) {
            if (closes_the_message(event)) return;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                draw_picture(window, picture);
        }
        if (break_noted()) return;
    }
}

}  // namespace

bool show_message_window(const TextConsole& console) {
    const TextExtent extent = written_extent(console);
    if (extent.rows == 0 || !window_system_named()) return false;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    name_the_application();
    skip_absent_session_bus();
    keep_compose_table_compiled();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    bool shown = false;
    if (real_video_driver()) {
        Picture picture = message_picture(console, extent);
        const OwnedWindow window(SDL_CreateWindow("Quarryfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                  picture.width, picture.height, 0));
        if (window) {
            give_window_icon(window.get());
            draw_picture(window.get(), picture);
            wait_until_closed(window.get(), picture);
            shown = true;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}

}  // namespace platform::sdl
