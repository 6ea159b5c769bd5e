// The picture without a graphics card: our own scaler writes the 4:3 box
// straight into the window's pixels (shared with the X server where it
// can), and only the part that changed.
#include <algorithm>

#include "window.h"

namespace platform::sdl {
namespace {

constexpr std::uint32_t OPAQUE_BLACK = 0xFF000000;

// Where the CPU draws the window's picture: memory the X server shares with
// us, or else SDL's window surface, which is as large as SDL believes the
// window to be.
struct CpuCanvas {
    std::uint32_t* pixels = nullptr;  // 32 bits a pixel (or the surface's format) ...
    int width = 0, height = 0;
    int pitch = 0;                   // ... in pixels
    bool fresh = false;              // holds nothing of the last picture
    SDL_Surface* surface = nullptr;  // SDL's, when the picture goes there
};

std::optional<CpuCanvas> cpu_canvas(Window& w) {
    const SDL_Point real = real_size(w);
    if (const std::optional<SharedPixels> shared = shared_pixels(w.window.get(), real.x, real.y))
        return CpuCanvas{shared->pixels, shared->width, shared->height, shared->pitch, shared->fresh, nullptr};
    SDL_Surface* surface = SDL_GetWindowSurface(w.window.get());
    if (!surface) return std::nullopt;
    CpuCanvas canvas{static_cast<std::uint32_t*>(surface->pixels),
                     std::min(real.x, surface->w),
                     std::min(real.y, surface->h),
                     surface->pitch / 4,
                     surface->pixels != w.drawn_pixels,
                     surface};
    w.drawn_pixels = surface->pixels;
    return canvas;
}

// Paints the letterbox bars around the box black.
void clear_bars(const CpuCanvas& canvas, const SDL_Rect& box) {
    const SDL_Rect bars[4] = {{0, 0, canvas.width, box.y},
                              {0, box.y + box.h, canvas.width, canvas.height - box.y - box.h},
                              {0, box.y, box.x, box.h},
                              {box.x + box.w, box.y, canvas.width - box.x - box.w, box.h}};
    for (const SDL_Rect& bar : bars) {
        if (bar.w <= 0 || bar.h <= 0) continue;
        if (canvas.surface) {
            SDL_FillRect(canvas.surface, &bar, SDL_MapRGB(canvas.surface->format, 0, 0, 0));
            continue;
        }
        for (int y = bar.y; y < bar.y + bar.h; ++y)
            std::fill_n(canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch + bar.x, bar.w, OPAQUE_BLACK);
    }
}

// Scales the changed columns and rows of the picture into the box.
void draw_scaled(const Window& w, const CpuCanvas& canvas, const SDL_Rect& box, std::span<const std::uint32_t> pixels,
                 int width, ScaleSpan columns, ScaleSpan rows) {
    SDL_Surface* surface = canvas.surface;
    if (!surface || surface->format->format == SDL_PIXELFORMAT_RGB888 ||
        surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        std::uint32_t* origin = canvas.pixels + static_cast<std::ptrdiff_t>(box.y) * canvas.pitch + box.x;
        scale_picture(pixels, width, w.across, w.down, columns, rows, origin, canvas.pitch);
        return;
    }
    // An unusual window format: scale the whole box, then let SDL convert.
    std::vector<std::uint32_t> boxed(static_cast<std::size_t>(box.w) * box.h);
    scale_picture(pixels, width, w.across, w.down, {0, box.w}, {0, box.h}, boxed.data(), box.w);
    auto* target =
        static_cast<std::uint8_t*>(surface->pixels) + box.y * surface->pitch + box.x * surface->format->BytesPerPixel;
    SDL_ConvertPixels(box.w, box.h, SDL_PIXELFORMAT_ARGB8888, boxed.data(), box.w * 4, surface->format->format, target,
                      surface->pitch);
}

}  // namespace

void show_on_cpu(Window& w, std::span<const std::uint32_t> pixels, int width, int height, SDL_Rect changed) {
    const std::optional<CpuCanvas> canvas = cpu_canvas(w);
    if (!canvas) return;
    const SDL_Rect box = letterbox(canvas->width, canvas->height);
    if (box.w <= 0 || box.h <= 0) return;
    const bool maps_fit = w.mapped_width == width && w.mapped_height == height &&
                          w.across.first.size() == static_cast<std::size_t>(box.w) &&
                          w.down.first.size() == static_cast<std::size_t>(box.h);
    if (!maps_fit) {
        w.across = map_scale_axis(width, box.w);
        w.down = map_scale_axis(height, box.h);
        w.mapped_width = width;
        w.mapped_height = height;
    }
    // A new canvas or a new box holds nothing of the last picture.
    const bool whole = !maps_fit || canvas->fresh || !SDL_RectEquals(&box, &w.drawn_box) ||
                       (changed.w == width && changed.h == height);
    if (whole) changed = {0, 0, width, height};
    const ScaleSpan columns = output_span(w.across, changed.x, changed.x + changed.w);
    const ScaleSpan rows = output_span(w.down, changed.y, changed.y + changed.h);

    if (canvas->surface) SDL_LockSurface(canvas->surface);
    if (whole) clear_bars(*canvas, box);
    draw_scaled(w, *canvas, box, pixels, width, columns, rows);
    if (canvas->surface) SDL_UnlockSurface(canvas->surface);
    w.drawn_box = box;
    const SDL_Rect part =
        whole ? SDL_Rect{0, 0, canvas->width, canvas->height}
              : SDL_Rect{box.x + columns.begin, box.y + rows.begin, columns.end - columns.begin, rows.end - rows.begin};
    if (!canvas->surface)
        show_shared_pixels(part);
    else if (whole)
        SDL_UpdateWindowSurface(w.window.get());
    else
        SDL_UpdateWindowSurfaceRects(w.window.get(), &part, 1);
}

}  // namespace platform::sdl
