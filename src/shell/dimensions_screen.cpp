// The dimensions screen: the field drawn as a grid scaled into a square of at
// most 100 x 100 pixels, its width under it and its height beside it. The
// right and left arrows make the field one column wider or narrower, the up
// and down arrows add or remove a row; each stops at its bound.
#include <algorithm>
#include <string>

#include "engine/settings.h"
#include "platform/platform.h"
#include "screen/font.h"
#include "shell/screens.h"

namespace {

constexpr int GRID_X = 100, GRID_Y = 80, GRID_SPAN = 100;
// The width goes with the bottom edge, the height with the right one.
constexpr std::uint8_t WIDTH_COLOUR = 48, HEIGHT_COLOUR = 33, LINE_COLOUR = 15;

void draw_dimensions(const ScreenBuffer& menu_background, const Settings& settings, ScreenBuffer& work) {
    const int w = settings.field_width, h = settings.field_height;
    copy_buffer(work, menu_background);
    draw_text(10, 50, "Use arrow keys to change the size of the field", work, HEIGHT_COLOUR);
    draw_text(50, 60, "Press \"q\" to return to main menu", work, LINE_COLOUR);
    const int cw = GRID_SPAN / w, ch = GRID_SPAN / h;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            frame_rect(GRID_X + cw * x, GRID_Y + ch * y, GRID_X + cw * x + cw, GRID_Y + ch * y + ch, LINE_COLOUR, work);
    const int right = GRID_X + cw * w, bottom = GRID_Y + ch * h;
    frame_rect(GRID_X, GRID_Y, right, bottom, LINE_COLOUR, work);
    draw_text(142, bottom + 3, std::to_string(w), work, WIDTH_COLOUR);
    draw_text(right + 3, 122, std::to_string(h), work, HEIGHT_COLOUR);
    for (int y = GRID_Y; y < bottom; ++y) put_pixel(right, y, HEIGHT_COLOUR, work);
    for (int x = GRID_X; x < right; ++x) put_pixel(x, bottom, WIDTH_COLOUR, work);
    copy_buffer(platform::video_memory(), work);
}

void step_size(std::int16_t& value, int step, int low, int high) {
    value = static_cast<std::int16_t>(std::clamp(value + step, low, high));
}

// An arrow's step of the field size in the settings.
void step_field_size(Settings& settings, std::uint8_t scan) {
    switch (scan) {
        case platform::SCAN_RIGHT: step_size(settings.field_width, +1, PRACTICE_MIN_WIDTH, PRACTICE_MAX_WIDTH); break;
        case platform::SCAN_LEFT: step_size(settings.field_width, -1, PRACTICE_MIN_WIDTH, PRACTICE_MAX_WIDTH); break;
        case platform::SCAN_UP: step_size(settings.field_height, +1, PRACTICE_MIN_HEIGHT, PRACTICE_MAX_HEIGHT); break;
        case platform::SCAN_DOWN: step_size(settings.field_height, -1, PRACTICE_MIN_HEIGHT, PRACTICE_MAX_HEIGHT); break;
        default: break;
    }
}

}  // namespace

void run_dimensions_screen(const ScreenBuffer& menu_background, Settings& settings) {
    const OwnedScreenBuffer work = take_screen_buffer();
    bool redraw = true;
    for (;;) {
        if (redraw) draw_dimensions(menu_background, settings, *work);
        redraw = false;
        const platform::Key key = platform::read_whole_key();
        if (!key.extended && is_leave_key(key.code)) return;
        if (key.extended) {
            step_field_size(settings, key.code);
            redraw = true;
        }
    }
}
