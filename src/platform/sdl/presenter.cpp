// Presenting. The game writes video memory, the palette and the console
// whenever it likes and never says "show this"; every wait brings the window
// up to date instead. A copy of what was last shown tells whether anything
// changed, so an idle program presents nothing, and presents are spaced one
// display refresh apart, so a program that redraws in a tight loop costs no
// more than the display can show.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "backend.h"
#include "platform/file_places.h"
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
    std::vector<std::uint32_t> fresh;   // the next picture, being drawn
};

ScreenCopy& the_screen_copy() {
    static ScreenCopy copy;
    return copy;
}

bool screen_differs(const ScreenCopy& copy, const Display& d) {
    if (!copy.shown || copy.stale || copy.mode != d.mode) return true;
    if (d.mode == MODE_GRAPHICS) return copy.video != d.video || copy.dac != d.dac;
    return copy.console != d.console;
}

// A path as a player reads it: their home as "~", a name in the current
// directory with its directory.
std::string path_for_people(const std::string& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    const std::string full = error ? path : whole.lexically_normal().string();
    const char* home = std::getenv("HOME");
    const std::string_view home_path = home ? home : "";
    if (home_path.size() > 1 && full.starts_with(home_path) && full.size() > home_path.size() &&
        full[home_path.size()] == '/')
        return "~" + full.substr(home_path.size());
    return full;
}

Clock::time_point next_present_time(const ScreenCopy& copy) {
    return copy.presented_at + std::chrono::milliseconds(refresh_interval_ms());
}

void draw_graphics_picture(const Display& d, std::span<std::uint32_t> pixels) {
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | std::uint32_t{dac_to_8bit(d.dac[i].red)} << 16 |
                     std::uint32_t{dac_to_8bit(d.dac[i].green)} << 8 | dac_to_8bit(d.dac[i].blue);
    std::transform(d.video.begin(), d.video.end(), pixels.begin(), [&](std::uint8_t index) { return colours[index]; });
}

// The smallest rectangle holding every pixel in which two pictures of the
// same size differ; empty when they are the same.
SDL_Rect changed_part(std::span<const std::uint32_t> before, std::span<const std::uint32_t> after, int width,
                      int height) {
    const auto row = [&](std::span<const std::uint32_t> picture, int y) {
        const auto length = static_cast<std::size_t>(width);
        return picture.subspan(static_cast<std::size_t>(y) * length, length);
    };
    const auto row_differs = [&](int y) {
        return !std::equal(row(before, y).begin(), row(before, y).end(), row(after, y).begin());
    };
    int top = 0;
    while (top < height && !row_differs(top)) ++top;
    if (top == height) return {0, 0, 0, 0};
    int bottom = height - 1;
    while (!row_differs(bottom)) --bottom;
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto old_row = row(before, y), new_row = row(after, y);
        for (int x = 0; x < left; ++x)
            if (old_row[x] != new_row[x]) left = x;
        for (int x = width - 1; x > right; --x)
            if (old_row[x] != new_row[x]) right = x;
    }
    return {left, top, std::max(0, right - left + 1), bottom - top + 1};
}

void present_now(ScreenCopy& copy, const Display& d) {
    const bool graphics = d.mode == MODE_GRAPHICS;
    const int width = graphics ? VIDEO_WIDTH : CONSOLE_PIXEL_WIDTH;
    const int height = graphics ? VIDEO_HEIGHT : CONSOLE_PIXEL_HEIGHT;
    copy.fresh.resize(static_cast<std::size_t>(width) * height);
    if (graphics) {
        draw_graphics_picture(d, copy.fresh);
        draw_note(copy.fresh, width, height);
    } else {
        draw_text_console(d.console, copy.fresh);
    }

    const bool comparable = copy.shown && !copy.stale && copy.pixels.size() == copy.fresh.size() && copy.mode == d.mode;
    const SDL_Rect changed =
        comparable ? changed_part(copy.pixels, copy.fresh, width, height) : SDL_Rect{0, 0, width, height};
    copy.mode = d.mode;
    copy.video = d.video;
    copy.dac = d.dac;
    copy.console = d.console;
    copy.pixels.swap(copy.fresh);
    copy.shown = true;
    copy.stale = false;
    // A change that shows nothing (a palette entry no pixel uses) costs no
    // present at all.
    if (changed.w == 0) return;
    show_picture(copy.pixels, width, height, changed);
    copy.presented_at = Clock::now();
    // SDL's search for game controllers (udev, HID devices) takes longer
    // than drawing the first picture, so it waits until that shows; the pads
    // plugged in already arrive as events all the same. Once started, this
    // call does nothing until the window closes.
    start_gamepads();
}

}  // namespace

void present_when_due() {
    ScreenCopy& copy = the_screen_copy();
    const Display& d = the_display();
    if (!window_is_open() || !screen_differs(copy, d)) return;
    if (copy.shown && Clock::now() < next_present_time(copy)) return;
    present_now(copy, d);
}

int milliseconds_until_present() {
    const ScreenCopy& copy = the_screen_copy();
    if (!window_is_open() || !screen_differs(copy, the_display())) return -1;
    if (!copy.shown) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_present_time(copy) - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

void mark_screen_stale() { the_screen_copy().stale = true; }

void save_screenshot() {
    // The picture the player is looking at, which may be a frame behind
    // video memory; text mode has no 320 x 200 picture to save.
    const ScreenCopy& copy = the_screen_copy();
    if (!copy.shown || copy.mode != MODE_GRAPHICS) return;
    // The pictures directory an installed game chose may not be there yet
    // (~/Pictures on a machine without a desktop's directories).
    const std::string& directory = the_file_places().screenshot_directory;
    if (!directory.empty()) mkdir(directory.c_str(), 0755);
    const std::string name = next_screenshot_name();
    const bool saved = write_indexed_png_4_by_3(name, copy.video, copy.dac);
    std::fprintf(stderr, saved ? "Quarryfall: screenshot saved as %s\n" : "Quarryfall: could not write %s\n",
                 name.c_str());
    const std::string shown = path_for_people(name);
    show_title_note(saved ? "screenshot saved as " + shown : "screenshot not saved: cannot write " + shown);
}

}  // namespace platform::sdl
