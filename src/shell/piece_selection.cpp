// The extended piece selection: the 24 extra shapes on an 8 x 3 grid, each
// with a check box; a frame moves over them and the space bar switches the
// shape under it on or off.
#include <algorithm>

#include "engine/shapes.h"
#include "platform/platform.h"
#include "screen/font.h"
#include "shell/screens.h"

namespace {

constexpr int EXTRA_SHAPE_COUNT = SHAPE_COUNT - BASIC_SHAPE_COUNT;
constexpr int GRID_COLUMNS = 8;

struct Origin {
    int x, y;
};

// Extra shape n stands in column n mod 8, row n div 8 of the grid.
Origin shape_origin(int n) { return {30 + 30 * (n % GRID_COLUMNS), 52 + 50 * (n / GRID_COLUMNS)}; }

std::uint16_t& shape_flag(Settings& settings, int n) {
    return settings.shape_enabled[static_cast<std::size_t>(BASIC_SHAPE_COUNT + n)];
}

// Always in colour, whatever the look of the game.
void draw_shape(int n, ScreenBuffer& work) {
    const Origin o = shape_origin(n);
    const ShapeDef& shape = SHAPE_TABLE[static_cast<std::size_t>(BASIC_SHAPE_COUNT + n)];
    for (int block = 0; block < shape.block_count; ++block) {
        const ShapeOffset offset = shape.offsets[static_cast<std::size_t>(block)];
        const int x = o.x + 5 * offset.dx, y = o.y + 5 * offset.dy;
        fill_rect(x, y, x + 4, y + 4, shape.colour, work);
    }
}

void draw_check_box(int n, const Settings& settings, ScreenBuffer& work) {
    const Origin o = shape_origin(n);
    if (shape_takes_part(settings, BASIC_SHAPE_COUNT + n)) fill_rect(o.x + 7, o.y + 27, o.x + 17, o.y + 32, 9, work);
    frame_rect(o.x + 7, o.y + 27, o.x + 17, o.y + 32, 15, work);
}

void draw_selection(const ScreenBuffer& menu_background, const Settings& settings, int cursor, ScreenBuffer& work) {
    copy_buffer(work, menu_background);
    for (int n = 0; n < EXTRA_SHAPE_COUNT; ++n) draw_shape(n, work);
    const int c = cursor % GRID_COLUMNS, r = cursor / GRID_COLUMNS;
    frame_rect(29 + 30 * c, 51 + 50 * r, 51 + 30 * c, 73 + 50 * r, 15, work);
    for (int n = 0; n < EXTRA_SHAPE_COUNT; ++n) draw_check_box(n, settings, work);
    draw_text(31, 43, "Arrows move, SpaceBar selects, Esc returns", work, 15);
    copy_buffer(platform::video_memory(), work);
}

// Only the low byte is the flag, and only its two values switch.
void toggle_shape(Settings& settings, int n) {
    std::uint16_t& flag = shape_flag(settings, n);
    const std::uint8_t low = flag & 0xFF;
    if (low == 0) flag = static_cast<std::uint16_t>(flag | 1);
    if (low == 1) flag = static_cast<std::uint16_t>(flag & 0xFF00);
}

// The frame moves through the shapes in order and stops at either end.
int move_cursor(int cursor, std::uint8_t scan) {
    switch (scan) {
        case platform::SCAN_RIGHT: cursor += 1; break;
        case platform::SCAN_LEFT: cursor -= 1; break;
        case platform::SCAN_UP: cursor -= GRID_COLUMNS; break;
        case platform::SCAN_DOWN: cursor += GRID_COLUMNS; break;
        default: break;
    }
    return std::clamp(cursor, 0, EXTRA_SHAPE_COUNT - 1);
}

}  // namespace

void run_piece_selection(const ScreenBuffer& menu_background, Settings& settings) {
    const OwnedScreenBuffer work = take_screen_buffer();
    int cursor = 0;
    for (;;) {
        draw_selection(menu_background, settings, cursor, *work);
        const platform::Key key = platform::read_whole_key();
        if (key.extended) {
            cursor = move_cursor(cursor, key.code);
        } else if (is_leave_key(key.code)) {
            return;
        } else if (key.code == KEY_SPACE) {
            toggle_shape(settings, cursor);
        }
    }
}
