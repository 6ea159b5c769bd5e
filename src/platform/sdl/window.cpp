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

namespace platform::sdl {
namespace {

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
    bool pads_looked_for = false;  // the gamepads start after the first picture
    // When the title's note goes, while one is shown.
    std::optional<std::chrono::steady_clock::time_point> title_back_at;
};

constexpr const char* TITLE = "Quarryfall";
constexpr auto TITLE_NOTE_TIME = std::chrono::seconds(2);

Window& the_window() {
    static Window window;
    return window;
}

SDL_Point real_size(Window& w) {
    if (!w.real_size) w.real_size = drawable_size(w.window.get());
    return *w.real_size;
}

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

int display_refresh_ms(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0 || mode.refresh_rate <= 0) return 16;
    return std::max(1, 1000 / mode.refresh_rate);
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

// ---- with a graphics card ----------------------------------------------------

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

// ---- without one ---------------------------------------------------------------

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

}  // namespace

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
    w.pads_looked_for = false;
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
    // SDL's search for game controllers (udev, HID devices) takes longer
    // than drawing the first picture, so it waits until that shows; the pads
    // plugged in already arrive as events all the same.
    if (!w.pads_looked_for) {
        w.pads_looked_for = true;
        start_gamepads();
    }
}

}  // namespace platform::sdl
