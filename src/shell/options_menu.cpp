// The options menu: nine lines under a highlight bar, two small pickers and
// the box that redefines the five action keys. Changes go straight into the
// settings; only the main menu saves them.
#include "shell/options_menu.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/levels.h"
#include "platform/platform.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "shell/screens.h"

namespace {

// The lines of the menu, top to bottom.
enum class OptionRow { LEVEL, PREVIEW, MODE, ROWS, BOUNCING, BOMBS, RECORDING, KEYS, QUIT };
// Must equal the number of OptionRow values: step_row wraps modulo this count, so stepping down
// from QUIT (8) lands on LEVEL (0), and draw_options draws exactly this many lines.
constexpr int OPTION_LINE_COUNT = 9;

constexpr std::uint8_t TEXT_COLOUR = 14;

// value_x is 0 on the two lines that have no value; value_text gives them an empty string, so
// nothing shows there.
struct OptionLine {
    std::string_view text;
    int value_x;  // where the current value is drawn, on the line's row
};

// The index into this table is cast to OptionRow by value_text, so the entries must stay in the
// enum's order.
constexpr std::array<OptionLine, OPTION_LINE_COUNT> OPTION_LINES = {{
    {" (S)tarting level  : ", 131},
    {" (P)review of next piece", 149},
    {" (M)ode : ", 60},
    {" (N)umber of starting rows : ", 173},
    {" (B)ouncing pieces ", 119},
    {" (B)ombs ", 59},
    {" (R)ecording", 87},
    {" (R)edefine Keys", 0},
    {" (Q)uit to the main menu", 0},
}};

// Indexed the same way as settings.keys: name i is drawn beside key i in the key box.
constexpr std::array<std::string_view, ACTION_KEY_COUNT> KEY_ACTION_NAMES = {"Left", "Right", "Drop", "Rotate",
                                                                             "One Down"};

// A key as the menus see it: a lower-cased character, or the scan code of
// an extended key.
using MenuKey = platform::Key;

// Letters arrive lower-cased, so 'S' and 's' both reach the same hotkey case.
MenuKey read_menu_key() { return platform::read_whole_key_lower_cased(); }

// The extended check keeps a scan code that happens to equal Enter or Esc from counting as that
// key; carriage return and line feed are both taken as Enter.
bool is_enter(const MenuKey& key) { return !key.extended && (key.code == KEY_ENTER || key.code == KEY_LINE_FEED); }
bool is_esc(const MenuKey& key) { return !key.extended && key.code == KEY_ESC; }
bool is_arrow(const MenuKey& key, std::uint8_t scan) { return key.extended && key.code == scan; }

// Only the two stored values of a switch have a text.
std::string switch_text(std::uint16_t value) {
    if (value == 1) return "(On)";
    if (value == 0) return "(Off)";
    return "";
}

std::string mode_text(std::uint16_t value) {
    if (value == 1) return "Color";
    if (value == 0) return "Greyscale";
    return "";
}

// The level is stored from 0 and shown from 1, so a start_level of 0 reads "1", the same numbering
// as LEVEL_PICKER's shown_offset.
std::string value_text(const Settings& settings, int line) {
    switch (static_cast<OptionRow>(line)) {
        case OptionRow::LEVEL: return std::to_string(settings.start_level + 1);
        case OptionRow::PREVIEW: return switch_text(settings.show_preview);
        case OptionRow::MODE: return mode_text(settings.colour_mode);
        case OptionRow::ROWS: return std::to_string(settings.starting_rows);
        case OptionRow::BOUNCING: return switch_text(settings.bouncing);
        case OptionRow::BOMBS: return switch_text(settings.bombs);
        case OptionRow::RECORDING: return switch_text(settings.recording);
        default: return "";
    }
}

void draw_options(const ScreenBuffer& menu_background, const Settings& settings, OptionRow cursor, ScreenBuffer& work) {
    copy_buffer(work, menu_background);
    const int bar = static_cast<int>(cursor);
    fill_rect(0, 43 + 15 * bar, 319, 52 + 15 * bar, HIGHLIGHT_BAR_COLOUR, work);
    for (int line = 0; line < OPTION_LINE_COUNT; ++line) {
        const int y = 45 + 15 * line;
        draw_text(1, y, OPTION_LINES[line].text, work, TEXT_COLOUR);
        draw_text(OPTION_LINES[line].value_x, y, value_text(settings, line), work, TEXT_COLOUR);
    }
    copy_buffer(platform::video_memory(), work);
}

// In C++, % keeps the dividend's sign, so -1 % 9 is -1; adding count and taking % again gives 8.
// This holds for any value down to -count.
int wrap(int value, int count) { return (value % count + count) % count; }

// ---- the pickers ---------------------------------------------------------

struct PickerLayout {
    // A box corner pair, then the text column and first row; each entry is 6 pixels high, and its
    // bar runs from text_x to bar_x2.
    int box_x1, box_y1, box_x2, box_y2;
    int text_x, first_y;  // entry i stands at (text_x, first_y + 6 * i)
    int bar_x2;
    int count;
    std::string_view label;  // before the number
    int shown_offset;        // added to the index for the number shown
};

// The index picked is stored as start_level, while the text reads "Level 1" for index 0.
constexpr PickerLayout LEVEL_PICKER = {250, 53, 300, 116, 252, 55, 299, MAX_LEVEL + 1, "Level ", 1};
// The numbers are shown as stored, from 0 up to MAX_STARTING_ROWS.
constexpr PickerLayout ROWS_PICKER = {251, 98, 260, 132, 253, 100, 259, MAX_STARTING_ROWS + 1, "", 0};

// work still holds the menu as draw_options last drew it, so the box sits over the menu. Copying
// the whole buffer shows both together.
void draw_picker(const PickerLayout& layout, int chosen, ScreenBuffer& work) {
    fill_rect(layout.box_x1, layout.box_y1, layout.box_x2, layout.box_y2, 0, work);
    frame_rect(layout.box_x1, layout.box_y1, layout.box_x2, layout.box_y2, HIGHLIGHT_BAR_COLOUR, work);
    fill_rect(layout.text_x, layout.first_y + 6 * chosen, layout.bar_x2, layout.first_y + 5 + 6 * chosen,
              HIGHLIGHT_BAR_COLOUR, work);
    for (int i = 0; i < layout.count; ++i)
        draw_text(layout.text_x, layout.first_y + 6 * i,
                  std::string(layout.label) + std::to_string(i + layout.shown_offset), work, TEXT_COLOUR);
    copy_buffer(platform::video_memory(), work);
}

// The chosen index on Enter, nothing on Esc. Drawn over the menu as it stands.
std::optional<int> pick_value(const PickerLayout& layout, int current, ScreenBuffer& work) {
    // The arrows wrap around the entries; any other key is read and ignored, and the box is drawn
    // again.
    int chosen = current;
    for (;;) {
        draw_picker(layout, chosen, work);
        const MenuKey key = read_menu_key();
        if (is_arrow(key, platform::SCAN_DOWN)) chosen = wrap(chosen + 1, layout.count);
        if (is_arrow(key, platform::SCAN_UP)) chosen = wrap(chosen - 1, layout.count);
        if (is_enter(key)) return chosen;
        if (is_esc(key)) return std::nullopt;
    }
}

// ---- the key box ---------------------------------------------------------

void draw_key_box(const Settings& settings, int row, ScreenBuffer& work) {
    // The key box is drawn over the options menu already in work, with one 6-pixel row per action.
    fill_rect(161, 108, 301, 142, 0, work);
    frame_rect(161, 108, 301, 142, HIGHLIGHT_BAR_COLOUR, work);
    fill_rect(163, 110 + 6 * row, 210, 115 + 6 * row, HIGHLIGHT_BAR_COLOUR, work);
    for (int i = 0; i < ACTION_KEY_COUNT; ++i) {
        draw_text(163, 110 + 6 * i, KEY_ACTION_NAMES[i], work, 10);
        draw_text(235, 110 + 6 * i, key_name(settings.keys[i]), work, 13);
    }
    copy_buffer(platform::video_memory(), work);
}

// Letters are taken in lower case, the form the game compares. Refused keys
// are passed over in silence: the box stays until a usable key comes.
KeyCode read_new_key(const Settings& settings) {
    for (;;) {
        const MenuKey key = read_menu_key();
        const KeyCode code = platform::key_code_of(key);
        // Every action's current key is refused, including the one this row already has. Pressing
        // the same key again leaves the prompt waiting.
        if (key_assignable(code, settings)) return code;
    }
}

// The row starts at the first action on each visit. Each new key goes straight into settings, so
// Esc keeps the changes made so far.
void redefine_keys(Settings& settings, ScreenBuffer& work) {
    int row = 0;
    for (;;) {
        draw_key_box(settings, row, work);
        const MenuKey key = read_menu_key();
        if (is_arrow(key, platform::SCAN_DOWN)) row = wrap(row + 1, ACTION_KEY_COUNT);
        if (is_arrow(key, platform::SCAN_UP)) row = wrap(row - 1, ACTION_KEY_COUNT);
        if (is_esc(key)) return;
        if (is_enter(key)) {
            // The old key name is blanked so "New Key ?" does not overlap it while read_new_key
            // blocks.
            fill_rect(235, 110 + 6 * row, 301, 115 + 6 * row, 0, work);
            draw_text(235, 110 + 6 * row, "New Key ?", work, 13);
            copy_buffer(platform::video_memory(), work);
            settings.keys[static_cast<std::size_t>(row)] = read_new_key(settings);
        }
    }
}

// ---- the menu ------------------------------------------------------------

// The bar goes round from the last line to the first and back.
OptionRow step_row(OptionRow row, int step) {
    return static_cast<OptionRow>(wrap(static_cast<int>(row) + step, OPTION_LINE_COUNT));
}

// 1 - value swaps 0 and 1; repair_settings leaves switches at 0 or 1 on load, so they stay there.
void toggle(std::uint16_t& value) { value = static_cast<std::uint16_t>(1 - value); }

// False when the line leaves the menu.
bool carry_out_line(Settings& settings, OptionRow line, ScreenBuffer& work) {
    switch (line) {
        case OptionRow::LEVEL:
            if (const auto level = pick_value(LEVEL_PICKER, settings.start_level, work))
                settings.start_level = static_cast<std::int16_t>(*level);
            break;
        case OptionRow::ROWS:
            if (const auto rows = pick_value(ROWS_PICKER, settings.starting_rows, work))
                settings.starting_rows = static_cast<std::int16_t>(*rows);
            break;
        case OptionRow::PREVIEW: toggle(settings.show_preview); break;
        case OptionRow::MODE: toggle(settings.colour_mode); break;
        case OptionRow::BOUNCING: toggle(settings.bouncing); break;
        case OptionRow::BOMBS: toggle(settings.bombs); break;
        case OptionRow::RECORDING: toggle(settings.recording); break;
        case OptionRow::KEYS: redefine_keys(settings, work); break;
        case OptionRow::QUIT: return false;
    }
    return true;
}

// Hotkeys only move the bar; 'b' and 'r' each alternate between two lines.
OptionRow apply_hotkey(OptionRow cursor, std::uint8_t key) {
    switch (key) {
        case 's': return OptionRow::LEVEL;
        case 'p': return OptionRow::PREVIEW;
        case 'm': return OptionRow::MODE;
        case 'n': return OptionRow::ROWS;
        case 'q': return OptionRow::QUIT;
        case 'b':
            if (cursor == OptionRow::BOUNCING) return OptionRow::BOMBS;
            if (cursor == OptionRow::BOMBS) return OptionRow::BOUNCING;
            return cursor < OptionRow::BOUNCING ? OptionRow::BOUNCING : OptionRow::BOMBS;
        case 'r':
            if (cursor == OptionRow::RECORDING) return OptionRow::KEYS;
            if (cursor == OptionRow::KEYS) return OptionRow::RECORDING;
            return cursor < OptionRow::RECORDING ? OptionRow::RECORDING : OptionRow::KEYS;
        default: return cursor;
    }
}

}  // namespace

// An extended key is stored as EXTENDED_KEY plus its scan code, so subtracting EXTENDED_KEY leaves
// the scan code; EXTENDED_KEY + SCAN_LEFT, for example, names "L. Arrow".
std::string key_name(KeyCode code) {
    if (code >= EXTENDED_KEY) {
        switch (code - EXTENDED_KEY) {
            case platform::SCAN_LEFT: return "L. Arrow";
            case platform::SCAN_RIGHT: return "R. Arrow";
            case platform::SCAN_UP: return "Up Arrow";
            case platform::SCAN_DOWN: return "Down Arrow";
            default: return "";
        }
    }
    if (code == KEY_SPACE) return "SpaceBar";
    if (code == KEY_LINE_FEED || code == KEY_ENTER) return "Enter";
    return std::string(1, static_cast<char>(code));
}

bool key_assignable(KeyCode code, const Settings& current) {
    if (!action_key_possible(code)) return false;
    return std::find(current.keys.begin(), current.keys.end(), code) == current.keys.end();
}

// Enter is tested first, so a line is carried out before any hotkey; Esc and the Quit line both
// return with every change already in settings.
void run_options_menu(const ScreenBuffer& menu_background, Settings& settings) {
    const OwnedScreenBuffer work = take_screen_buffer();
    OptionRow cursor = OptionRow::LEVEL;
    for (;;) {
        draw_options(menu_background, settings, cursor, *work);
        const MenuKey key = read_menu_key();
        if (is_enter(key)) {
            if (!carry_out_line(settings, cursor, *work)) return;
        } else if (key.extended) {
            if (key.code == platform::SCAN_DOWN) cursor = step_row(cursor, +1);
            if (key.code == platform::SCAN_UP) cursor = step_row(cursor, -1);
        } else if (is_esc(key)) {
            return;
        } else {
            cursor = apply_hotkey(cursor, key.code);
        }
    }
}
