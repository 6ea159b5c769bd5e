// What the window's parts share (window.cpp, picture_with_card.cpp,
// picture_on_cpu.cpp): the window's state and how the picture's box is
// fitted to it. The rest of the back-end knows only backend.h.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "backend.h"

namespace platform::sdl {

struct Window {
    bool gpu_wanted = false;  // --gpu: draw through a graphics card
    OwnedWindow window;
    OwnedRenderer renderer;         // empty: we draw into the window surface
    bool rows_from_bottom = false;  // the renderer is OpenGL's
    OwnedTexture source;            // the picture at its own size
    int source_width = 0, source_height = 0;
    OwnedTexture enlarged;  // the whole-factor enlargement
    int enlarged_width = 0, enlarged_height = 0;
    ScaleAxis across, down;                   // the CPU scaler's maps ...
    int mapped_width = 0, mapped_height = 0;  // ... for a source of this size
    void* drawn_pixels = nullptr;             // the window surface the CPU drew into ...
    SDL_Rect drawn_box{};                     // ... and where the picture went
    int refresh_ms = 16;
    bool no_display = false;  // SDL video could not start; do not retry
    // The window's real size as last asked of the window system; asking
    // costs a round trip to the X server, and so a wake, at every picture.
    std::optional<SDL_Point> real_size;
    // When the title's note goes, while one is shown.
    std::optional<std::chrono::steady_clock::time_point> title_back_at;
};

Window& the_window();
// The window's real size, asked of the window system once until it changes.
SDL_Point real_size(Window& w);
// The largest 4:3 rectangle centred in the output.
SDL_Rect letterbox(int output_width, int output_height);

// ---- with a graphics card (picture_with_card.cpp) ----------------------------------

// A renderer backed by a graphics card, or null.
OwnedRenderer create_gpu_renderer(SDL_Window* window);
// OpenGL counts its drawable's rows from the bottom.
bool counts_rows_from_bottom(SDL_Renderer* renderer);
void show_with_card(Window& w, std::span<const std::uint32_t> pixels, int width, int height);

// ---- without one (picture_on_cpu.cpp) -------------------------------------------

// Only the part that changed is drawn again.
void show_on_cpu(Window& w, std::span<const std::uint32_t> pixels, int width, int height, SDL_Rect changed);

}  // namespace platform::sdl
