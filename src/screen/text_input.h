// The one-line text input field: the player types a short line on a graphics
// screen (a high-score name, a playback file name). Characters are added and
// removed at the end only; the text is centred on a text cell and redrawn
// whole after each change.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/buffers.h"

// Modes; any other value acts as INPUT_NO_CURSOR.
constexpr std::uint8_t INPUT_NO_CURSOR = 0;   // no cursor, Tab ignored
constexpr std::uint8_t INPUT_CURSOR_TAB = 1;  // blinking cursor, Tab ends the input
constexpr std::uint8_t INPUT_CURSOR = 2;      // blinking cursor, Tab ignored

// How the input ended.
constexpr std::uint8_t INPUT_ENTER = 0;
constexpr std::uint8_t INPUT_ESCAPE = 1;
constexpr std::uint8_t INPUT_TAB = 4;

// Clock ticks between two changes of the blinking cursor line.
constexpr std::uint32_t CURSOR_TICKS = 2;

constexpr std::uint8_t INPUT_TEXT_COLOUR = 15;

// Reads one line into buffer: at most max_length characters (never more than
// the buffer holds with its ending zero byte), always zero-terminated. The
// preset is entered first as if typed. The text is centred on text cell
// (column, row), whose top-left pixel is (6 * column, 5 * row), and drawn on
// target after a copy of the whole background. Returns INPUT_ENTER,
// INPUT_ESCAPE or INPUT_TAB; the buffer keeps what was typed in every case.
std::uint8_t read_line(std::span<char> buffer, int max_length, std::string_view preset, std::uint8_t mode,
                       int column, int row, ScreenBuffer& target, const ScreenBuffer& background);

// 100 Hz for 50 ms on the speaker; returns when the tone has ended.
void beep();
