// The picture through a graphics card (--gpu): the whole-factor
// enlargement into a render target, then a linear copy into the 4:3 box,
// in step with the display's refresh.
#include "window.h"

namespace platform::sdl {
namespace {

bool ensure_source_texture(Window& w, int width, int height) {
    if (w.source && w.source_width == width && w.source_height == height) return true;
    w.source.reset();
    w.source.reset(
        SDL_CreateTexture(w.renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!w.source) return false;
    SDL_SetTextureScaleMode(w.source.get(), SDL_ScaleModeNearest);
    w.source_width = width;
    w.source_height = height;
    return true;
}

// The whole-factor enlargement that the box is scaled from; null when the
// box is itself a whole multiple (or the card cannot draw to textures).
SDL_Texture* enlarged_texture(Window& w, const SDL_Rect& box) {
    const int factor_x = std::max(1, (box.w + w.source_width - 1) / w.source_width);
    const int factor_y = std::max(1, (box.h + w.source_height - 1) / w.source_height);
    const bool exact = box.w == w.source_width * factor_x && box.h == w.source_height * factor_y;
    if (exact || !SDL_RenderTargetSupported(w.renderer.get())) {
        w.enlarged.reset();
        return nullptr;
    }
    const int width = w.source_width * factor_x;
    const int height = w.source_height * factor_y;
    if (w.enlarged && w.enlarged_width == width && w.enlarged_height == height) return w.enlarged.get();
    w.enlarged.reset();
    w.enlarged.reset(
        SDL_CreateTexture(w.renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!w.enlarged) return nullptr;
    SDL_SetTextureScaleMode(w.enlarged.get(), SDL_ScaleModeLinear);
    w.enlarged_width = width;
    w.enlarged_height = height;
    return w.enlarged.get();
}

}  // namespace

// A renderer backed by a graphics card, or null. Vsync keeps a present from
// tearing; the presenter also never presents more often than the display
// refreshes, so a present rarely waits.
OwnedRenderer create_gpu_renderer(SDL_Window* window) {
    return OwnedRenderer(SDL_CreateRenderer(
        window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
}

// OpenGL counts its drawable's rows from the bottom, and SDL places the
// picture there by the height it believes the window has.
bool counts_rows_from_bottom(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && std::string_view(info.name).starts_with("opengl");
}

void show_with_card(Window& w, std::span<const std::uint32_t> pixels, int width, int height) {
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(w.renderer.get(), &output_width, &output_height);
    const SDL_Point real = real_size(w);
    const int shown_height = std::min(real.y, output_height);
    SDL_Rect box = letterbox(std::min(real.x, output_width), shown_height);
    // Rows SDL believes in but the window lacks are cut off at its top.
    if (w.rows_from_bottom) box.y += output_height - shown_height;
    SDL_SetRenderDrawColor(w.renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(w.renderer.get());
    if (ensure_source_texture(w, width, height)) {
        SDL_UpdateTexture(w.source.get(), nullptr, pixels.data(), width * 4);
        SDL_Texture* shown = w.source.get();
        if (SDL_Texture* enlarged = enlarged_texture(w, box)) {
            SDL_SetRenderTarget(w.renderer.get(), enlarged);
            SDL_RenderCopy(w.renderer.get(), w.source.get(), nullptr, nullptr);
            SDL_SetRenderTarget(w.renderer.get(), nullptr);
            shown = enlarged;
        }
        SDL_RenderCopy(w.renderer.get(), shown, nullptr, &box);
    }
    SDL_RenderPresent(w.renderer.get());
}

}  // namespace platform::sdl
