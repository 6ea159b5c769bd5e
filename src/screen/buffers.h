// Off-screen pictures and the drawing primitives every screen uses.
// A picture is composed whole in a ScreenBuffer and copied to video memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

// The display's size: every picture is one screen of mode 13h.
constexpr int SCREEN_WIDTH = platform::VIDEO_WIDTH;
constexpr int SCREEN_HEIGHT = platform::VIDEO_HEIGHT;
constexpr std::size_t SCREEN_BYTES = platform::VIDEO_BYTES;

// Pixel (x, y) is byte y * 320 + x, a palette index. The display itself,
// platform::video_memory(), is one of them.
using ScreenBuffer = std::array<std::uint8_t, SCREEN_BYTES>;
using OwnedScreenBuffer = std::unique_ptr<ScreenBuffer>;

// A buffer from the heap, or null when the heap has no room (the caller then
// takes the out-of-memory exit).
[[nodiscard]] OwnedScreenBuffer allocate_screen_buffer();
// A buffer from the heap, or the out-of-memory exit.
[[nodiscard]] OwnedScreenBuffer take_screen_buffer();

// A 5 x 5 sprite, row by row from the top; 0 is transparent.
using Sprite5 = std::array<std::uint8_t, 25>;
extern const Sprite5 BOMB_SPRITE;

void copy_buffer(ScreenBuffer& dst, const ScreenBuffer& src);
void clear_buffer(ScreenBuffer& buffer, std::uint8_t colour);

// Rectangles take two corners in either order.
// fill_rect leaves out the larger column and the larger row.
void fill_rect(int x1, int y1, int x2, int y2, std::uint8_t colour, ScreenBuffer& buffer);
// frame_rect draws the closed one-pixel outline, corners included.
void frame_rect(int x1, int y1, int x2, int y2, std::uint8_t colour, ScreenBuffer& buffer);
// The greyscale block: the pixels fill_rect would cover, row k (from the top)
// in colour base + ((base + k) mod 5).
void fill_shaded_rect(int x1, int y1, int x2, int y2, std::uint8_t base, ScreenBuffer& buffer);
void put_pixel(int x, int y, std::uint8_t colour, ScreenBuffer& buffer);
// Non-zero sprite bytes are drawn with their top-left at (x, y).
void draw_sprite5(int x, int y, const Sprite5& sprite, ScreenBuffer& buffer);
