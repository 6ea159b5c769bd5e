// The one-line text input field: the player types a short line on a graphics
// screen (a high-score name, a playback file name). Characters are added and
// removed at the end only; the text is centred on a text cell and redrawn
// whole after each change.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/buffers.h"

// Modes, numbered as the game's; any other value acts as NO_CURSOR.
enum class InputMode : std::uint8_t {
    NO_CURSOR = 0,   // no cursor, Tab ignored
    CURSOR_TAB = 1,  // blinking cursor, Tab ends the input
    CURSOR = 2,      // blinking cursor, Tab ignored
};

// How the input ended, numbered as the game's.
enum class InputEnd : std::uint8_t { ENTER = 0, ESCAPE = 1, TAB = 4 };

// Clock ticks between two changes of the blinking cursor line.
constexpr std::uint32_t CURSOR_TICKS = 2;

constexpr std::uint8_t INPUT_TEXT_COLOUR = 15;

// Reads one line into buffer: at most max_length characters (never more than
// the buffer holds with its ending zero byte), always zero-terminated. The
// preset is entered first as if typed. The text is centred on text cell
// (column, row), whose top-left pixel is (6 * column, 5 * row), and drawn on
// target after a copy of the whole background. Returns how the input ended;
// the buffer keeps what was typed in every case.
InputEnd read_line(std::span<char> buffer, int max_length, std::string_view preset, InputMode mode, int column, int row,
                   ScreenBuffer& target, const ScreenBuffer& background);

// 100 Hz for 50 ms on the speaker; returns when the tone has ended.
void beep();
