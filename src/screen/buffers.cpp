/*
 * Heap-allocated screen pictures and the drawing primitives that write into them.
 * allocate_screen_buffer checks the heap before allocating and returns null when it has no room;
 * take_screen_buffer turns that null into the out-of-memory exit. Every primitive clips against
 * the buffer through Span, fill_row or put_pixel, so coordinates off the screen draw nothing.
 */
#include "screen/buffers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "screen/exits.h"

// The sprite is kept in its five rows by hand.
// clang-format off
const Sprite5 BOMB_SPRITE = {
    0, 0, 12,  0,   0,
    0, 9, 12,  9,   0,
    9, 15, 254, 15, 9,
    9, 254, 254, 254, 9,
    0, 9, 9,   9,   0,
};
// clang-format on

OwnedScreenBuffer allocate_screen_buffer() {
    // ScreenBuffer{} value-initializes, so a new buffer starts as all colour 0; the nothrow new
    // can still fail and give null.
    if (!platform::heap_grants(sizeof(ScreenBuffer))) return nullptr;
    return OwnedScreenBuffer(new (std::nothrow) ScreenBuffer{});
}

OwnedScreenBuffer take_screen_buffer() {
    OwnedScreenBuffer buffer = allocate_screen_buffer();
    if (!buffer) fatal_out_of_memory();
    return buffer;
}

void copy_buffer(ScreenBuffer& dst, const ScreenBuffer& src) {
    // A copy onto itself is skipped because memcpy on overlapping memory is undefined.
    if (&dst != &src) std::memcpy(dst.data(), src.data(), SCREEN_BYTES);
}

void clear_buffer(ScreenBuffer& buffer, std::uint8_t colour) { buffer.fill(colour); }

namespace {

// Every caller keeps its drawing on the screen; the bounds are kept anyway
// so that a slip can never write outside the buffer.
struct Span {
    int first, last;  // inclusive; empty when first > last
};

// clip(-5, 400, 320) gives {0, 319}; clip(330, 340, 320) gives {330, 319}, which is empty.
Span clip(int low, int high, int limit) { return {std::max(low, 0), std::min(high, limit - 1)}; }

void fill_row(int y, Span columns, std::uint8_t colour, ScreenBuffer& buffer) {
    // Off-screen rows and empty spans are ignored, so callers may pass any y.
    if (y < 0 || y >= SCREEN_HEIGHT || columns.first > columns.last) return;
    std::memset(buffer.data() + y * SCREEN_WIDTH + columns.first, colour,
                static_cast<std::size_t>(columns.last - columns.first + 1));
}

}  // namespace

void fill_rect(int x1, int y1, int x2, int y2, std::uint8_t colour, ScreenBuffer& buffer) {
    // fill_rect(60, 98, 262, 145) fills x 60..261 and y 98..144; an empty row span needs no test,
    // because the loop then never runs.
    const Span columns = clip(std::min(x1, x2), std::max(x1, x2) - 1, SCREEN_WIDTH);
    const Span rows = clip(std::min(y1, y2), std::max(y1, y2) - 1, SCREEN_HEIGHT);
    if (columns.first > columns.last) return;
    const auto width = static_cast<std::size_t>(columns.last - columns.first + 1);
    for (int y = rows.first; y <= rows.last; ++y)
        std::memset(buffer.data() + y * SCREEN_WIDTH + columns.first, colour, width);
}

void frame_rect(int x1, int y1, int x2, int y2, std::uint8_t colour, ScreenBuffer& buffer) {
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    const Span columns = clip(left, right - 1, SCREEN_WIDTH);
    // The top and bottom rows stop at right - 1; the vertical at right supplies the two right-hand
    // corners.
    fill_row(top, columns, colour, buffer);
    fill_row(bottom, columns, colour, buffer);
    const Span rows = clip(top, bottom, SCREEN_HEIGHT);
    for (const int x : {left, right}) {
        if (x < 0 || x >= SCREEN_WIDTH) continue;
        for (int y = rows.first; y <= rows.last; ++y) buffer[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] = colour;
    }
}

void fill_shaded_rect(int x1, int y1, int x2, int y2, std::uint8_t base, ScreenBuffer& buffer) {
    const Span columns = clip(std::min(x1, x2), std::max(x1, x2) - 1, SCREEN_WIDTH);
    // The row counter is a signed byte, as the shade table was built on.
    auto counter = static_cast<std::int8_t>(base);
    // The counter also advances for rows that fill_row clips, so the pattern stays tied to the top
    // corner.
    for (int y = std::min(y1, y2); y < std::max(y1, y2); ++y) {
        const int shade = base + counter % 5;
        fill_row(y, columns, static_cast<std::uint8_t>(shade), buffer);
        counter = static_cast<std::int8_t>(counter + 1);
    }
}

void put_pixel(int x, int y, std::uint8_t colour, ScreenBuffer& buffer) {
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return;
    buffer[y * SCREEN_WIDTH + x] = colour;
}

void draw_sprite5(int x, int y, const Sprite5& sprite, ScreenBuffer& buffer) {
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            if (const std::uint8_t value = sprite[row * 5 + column]) put_pixel(x + column, y + row, value, buffer);
}
