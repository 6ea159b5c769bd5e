// The one-line text input field.
#include "screen/text_input.h"

#include <algorithm>
#include <array>

#include "engine/keys.h"
#include "platform/platform.h"
#include "screen/font.h"

namespace {

constexpr std::uint8_t FIRST_TEXT_CHAR = 32;
constexpr unsigned BEEP_HERTZ = 100, BEEP_MS = 50;
constexpr int CURSOR_WIDTH = 6;

using InputKey = platform::Key;

struct InputField {
    std::span<char> buffer;
    int max_length = 0;
    int length = 0;
    std::string_view preset;  // the part not yet entered
    InputMode mode = InputMode::NO_CURSOR;
    int column = 0, row = 0;
    int caret_column = 0;
    std::uint8_t cursor_phase = 0;  // carries over from one key to the next
    ScreenBuffer& target;
    const ScreenBuffer& background;
};

bool has_cursor(const InputField& field) {
    return field.mode == InputMode::CURSOR || field.mode == InputMode::CURSOR_TAB;
}

// Redraws the text with its first character in cell column start; the caret
// goes just right of the last character.
void redraw(InputField& field, int start) {
    copy_buffer(field.target, field.background);
    const std::string_view text(field.buffer.data(), static_cast<std::size_t>(field.length));
    draw_text(GLYPH_ADVANCE * start, 5 * field.row, text, field.target, INPUT_TEXT_COLOUR);
    field.caret_column = start + field.length;
}

// The cursor line lies just below the caret cell; what it covers is put back
// when it hides.
InputKey wait_with_cursor(InputField& field) {
    const int x = GLYPH_ADVANCE * field.caret_column, y = 5 * field.row + 5;
    std::array<std::uint8_t, CURSOR_WIDTH> saved{};
    for (int i = 0; i < CURSOR_WIDTH; ++i)
        if (x + i >= 0 && x + i < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT)
            saved[i] = field.target[y * SCREEN_WIDTH + x + i];
    auto show = [&] {
        for (int i = 0; i < CURSOR_WIDTH; ++i) put_pixel(x + i, y, INPUT_TEXT_COLOUR, field.target);
    };
    auto hide = [&] {
        for (int i = 0; i < CURSOR_WIDTH; ++i) put_pixel(x + i, y, saved[i], field.target);
    };
    std::uint32_t last_change = platform::tick_count();
    for (;;) {
        const std::uint32_t now = platform::tick_count();
        if (now < last_change) last_change = now;  // the count wrapped at midnight
        if (now - last_change >= CURSOR_TICKS) {
            last_change = now;
            field.cursor_phase ^= 1;
            if (field.cursor_phase == 0)
                show();
            else
                hide();
        }
        platform::nothing_due_before(last_change + CURSOR_TICKS);
        if (platform::key_waiting()) break;
    }
    const InputKey key = platform::read_whole_key();
    hide();
    return key;
}

InputKey next_key(InputField& field) {
    if (!field.preset.empty()) {
        const auto character = static_cast<std::uint8_t>(field.preset.front());
        field.preset.remove_prefix(1);
        return {false, character};
    }
    if (has_cursor(field)) return wait_with_cursor(field);
    return platform::read_whole_key();
}

void add_character(InputField& field, std::uint8_t character) {
    if (field.length >= field.max_length) {
        beep();
        return;
    }
    field.buffer[static_cast<std::size_t>(field.length++)] = static_cast<char>(character);
    redraw(field, field.column - field.length / 2);
}

// The text is drawn where a text of the old length started; the next
// character recentres it.
void remove_character(InputField& field) {
    if (field.length == 0) return;
    const int old_length = field.length;
    field.buffer[static_cast<std::size_t>(--field.length)] = '\0';
    redraw(field, field.column - old_length / 2);
}

// Keys until one ends the input.
InputEnd read_field_keys(InputField& field) {
    for (;;) {
        const InputKey key = next_key(field);
        if (key.extended) {
            if (key.code == platform::SCAN_DEL) beep();  // nothing ever stands after the caret
            continue;
        }
        if (key.code >= FIRST_TEXT_CHAR)
            add_character(field, key.code);
        else if (key.code == KEY_ENTER)
            return InputEnd::ENTER;
        else if (key.code == KEY_ESC)
            return InputEnd::ESCAPE;
        else if (key.code == KEY_TAB && field.mode == InputMode::CURSOR_TAB)
            return InputEnd::TAB;
        else if (key.code == KEY_BACKSPACE)
            remove_character(field);
    }
}

}  // namespace

void beep() {
    platform::speaker_tone(BEEP_HERTZ);
    platform::delay_ms(BEEP_MS);
    platform::speaker_tone(0);
}

InputEnd read_line(std::span<char> buffer, int max_length, std::string_view preset, InputMode mode, int column, int row,
                   ScreenBuffer& target, const ScreenBuffer& background) {
    if (buffer.empty()) return InputEnd::ESCAPE;  // no room even for the ending zero
    const int room = static_cast<int>(buffer.size()) - 1;
    InputField field{.buffer = buffer,
                     .max_length = std::clamp(max_length, 0, room),
                     .preset = preset,
                     .mode = mode,
                     .column = column,
                     .row = row,
                     .caret_column = column,
                     .target = target,
                     .background = background};
    std::fill(buffer.begin(), buffer.begin() + field.max_length + 1, '\0');
    platform::note_text_entry(true);
    const InputEnd result = read_field_keys(field);
    platform::note_text_entry(false);
    return result;
}
