// A note of the machine's own over the game's picture: something the player
// should know that the game itself never says (the player's files cannot be
// kept). It stands over the picture in the window as a message window
// stands over another, in the text console's letters, white on black, and
// goes at the player's next key, which closes it and goes no further. It is
// never part of the game's screens: video memory and screenshots hold the
// picture alone.
#include <algorithm>
#include <string_view>

#include "backend.h"

namespace platform::sdl {
namespace {

constexpr std::uint32_t NOTE_BLACK = 0xFF000000u;
constexpr std::uint32_t NOTE_WHITE = 0xFFFFFFFFu;  // console colour 15
constexpr std::uint32_t NOTE_GREY = 0xFFAAAAAAu;   // console colour 7
constexpr int LETTER_WIDTH = GLYPH_WIDTH + 1;
constexpr int LINE_HEIGHT = GLYPH_HEIGHT + 2;
constexpr int MARGIN = 4;   // from the picture's edges to the box
constexpr int PADDING = 5;  // from the box's frame to the letters

struct Note {
    std::vector<std::string> lines;  // empty: no note
};

Note& the_note() {
    static Note note;
    return note;
}

// The text broken between words into lines of at most `width` letters.
std::vector<std::string> break_lines(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t end = text.size();
        if (end > width) {
            const std::size_t space = text.rfind(' ', width);
            end = space == std::string_view::npos || space == 0 ? width : space;
        }
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    return lines;
}

void fill(std::span<std::uint32_t> picture, int width, int x, int y, int w, int h, std::uint32_t colour) {
    for (int row = y; row < y + h; ++row)
        std::fill_n(picture.begin() + static_cast<std::ptrdiff_t>(row) * width + x, w, colour);
}

void draw_letter(std::span<std::uint32_t> picture, int width, int x, int y, char letter) {
    const std::uint8_t* rows = glyph_rows(letter);
    for (int row = 0; row < GLYPH_HEIGHT; ++row)
        for (int column = 0; column < GLYPH_WIDTH; ++column)
            if (rows[row] & (0x10 >> column))
                picture[static_cast<std::size_t>(y + row) * width + x + column] = NOTE_WHITE;
}

}  // namespace

void put_note(std::string_view text) {
    const int letters = (VIDEO_WIDTH - 2 * (MARGIN + PADDING)) / LETTER_WIDTH;
    the_note().lines = break_lines(text, static_cast<std::size_t>(letters));
    mark_screen_stale();
}

bool note_shown() { return !the_note().lines.empty(); }

bool take_key_for_note() {
    if (!note_shown()) return false;
    the_note().lines.clear();
    mark_screen_stale();
    return true;
}

void draw_note(std::span<std::uint32_t> picture, int width, int height) {
    const std::vector<std::string>& lines = the_note().lines;
    if (lines.empty()) return;
    // At the top of the picture, across it: over the menu's title, not its
    // items.
    const int box_height = std::min(height - 2 * MARGIN, static_cast<int>(lines.size()) * LINE_HEIGHT + 2 * PADDING);
    const int box_width = width - 2 * MARGIN;
    const int left = MARGIN, top = MARGIN;
    fill(picture, width, left, top, box_width, box_height, NOTE_GREY);
    fill(picture, width, left + 1, top + 1, box_width - 2, box_height - 2, NOTE_BLACK);
    int y = top + PADDING;
    for (const std::string& line : lines) {
        if (y + GLYPH_HEIGHT > top + box_height - 1) break;
        int x = left + PADDING;
        for (const char letter : line) {
            if (x + GLYPH_WIDTH > left + box_width - 1) break;
            draw_letter(picture, width, x, y, letter);
            x += LETTER_WIDTH;
        }
        y += LINE_HEIGHT;
    }
}

}  // namespace platform::sdl
