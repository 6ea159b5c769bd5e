// Presenting. The game writes video memory, the palette and the console
// whenever it likes and never says "show this"; every wait brings the window
// up to date instead. A copy of what was last shown tells whether anything
// changed, so an idle program presents nothing, and presents are spaced one
// display refresh apart, so a program that redraws in a tight loop costs no
// more than the display can show.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "backend.h"
#include "platform/png_writer.h"

namespace platform::sdl {
namespace {

using Clock = std::chrono::steady_clock;

struct ScreenCopy {
    bool shown = false;  // something has been presented
    bool stale = false;  // the window lost it (resize, expose): present again
    Clock::time_point presented_at{};
    std::uint8_t mode = 0;
    std::array<std::uint8_t, VIDEO_BYTES> video{};
    std::array<DacEntry, 256> dac{};
    TextConsole console;
    std::vector<std::uint32_t> pixels;  // the picture handed to the window
};

ScreenCopy& screen_copy() {
    static ScreenCopy copy;
    return copy;
}

bool same_dac(const std::array<DacEntry, 256>& a, const std::array<DacEntry, 256>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), [](DacEntry x, DacEntry y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    });
}

bool same_console(const TextConsole& a, const TextConsole& b) {
    return a.row == b.row && a.column == b.column &&
           std::equal(a.cells.begin(), a.cells.end(), b.cells.begin(),
                      [](TextCell x, TextCell y) {
                          return x.character == y.character && x.colour == y.colour;
                      });
}

bool screen_differs(const ScreenCopy& copy, const Display& d) {
    if (!copy.shown || copy.stale || copy.mode != d.mode) return true;
    if (d.mode == MODE_GRAPHICS) return copy.video != d.video || !same_dac(copy.dac, d.dac);
    return !same_console(copy.console, d.console);
}

Clock::time_point next_present_time(const ScreenCopy& copy) {
    return copy.presented_at + std::chrono::milliseconds(refresh_interval_ms());
}

void draw_graphics_picture(const Display& d, std::vector<std::uint32_t>& pixels) {
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | std::uint32_t{dac_to_8bit(d.dac[i].red)} << 16 |
                     std::uint32_t{dac_to_8bit(d.dac[i].green)} << 8 |
                     dac_to_8bit(d.dac[i].blue);
    pixels.resize(VIDEO_BYTES);
    std::transform(d.video.begin(), d.video.end(), pixels.begin(),
                   [&](std::uint8_t index) { return colours[index]; });
}

void present_now(ScreenCopy& copy, const Display& d) {
    copy.mode = d.mode;
    if (d.mode == MODE_GRAPHICS) {
        copy.video = d.video;
        copy.dac = d.dac;
        draw_graphics_picture(d, copy.pixels);
        show_picture(copy.pixels, VIDEO_WIDTH, VIDEO_HEIGHT);
    } else {
        copy.console = d.console;
        copy.pixels.resize(std::size_t{CONSOLE_PIXEL_WIDTH} * CONSOLE_PIXEL_HEIGHT);
        draw_text_console(d.console, copy.pixels);
        show_picture(copy.pixels, CONSOLE_PIXEL_WIDTH, CONSOLE_PIXEL_HEIGHT);
    }
    copy.shown = true;
    copy.stale = false;
    copy.presented_at = Clock::now();
}

}  // namespace

void present_when_due() {
    ScreenCopy& copy = screen_copy();
    const Display& d = display();
    if (!window_is_open() || !screen_differs(copy, d)) return;
    if (copy.shown && Clock::now() < next_present_time(copy)) return;
    present_now(copy, d);
}

int milliseconds_until_present() {
    const ScreenCopy& copy = screen_copy();
    if (!window_is_open() || !screen_differs(copy, display())) return -1;
    if (!copy.shown) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_present_time(copy) -
                                                                   Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

void mark_screen_stale() { screen_copy().stale = true; }

void save_screenshot() {
    // The picture the player is looking at, which may be a frame behind
    // video memory; text mode has no 320 x 200 picture to save.
    const ScreenCopy& copy = screen_copy();
    if (!copy.shown || copy.mode != MODE_GRAPHICS) return;
    const std::string name = next_screenshot_name();
    if (write_indexed_png(name, copy.video, copy.dac))
        std::fprintf(stderr, "Quarryfall: screenshot saved as %s\n", name.c_str());
    else
        std::fprintf(stderr, "Quarryfall: could not write %s\n", name.c_str());
}

}  // namespace platform::sdl
