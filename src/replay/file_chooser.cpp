// The playback file chooser: a list of the ".qfr" files of the current
// directory under a highlight bar, and a name window in which any name can
// be typed; Tab switches between them.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "replay/file_chooser.h"

#include "engine/keys.h"
#include "platform/platform.h"
#include "screen/font.h"
#include "screen/palette.h"
#include "screen/text_input.h"

namespace {

constexpr std::string_view PLAYBACK_PATTERN = "*.qfr";
constexpr int CHOOSER_ROWS = 10;
constexpr int CHOOSER_NAME_MAX = 12;
// What fits between the list window's frames in the small font.
constexpr std::size_t SHOWN_NAME_MAX = 23;
constexpr int INPUT_COLUMN = 26, INPUT_ROW = 26;
constexpr std::uint8_t ACTIVE_FRAME = 14, IDLE_FRAME = 15;
constexpr std::uint8_t TEXT_COLOUR = 15, NONE_FOUND_COLOUR = 11;

// A name as long as the game's 80-byte name buffer holds, and longer ones
// are not listed.
constexpr std::size_t CHOSEN_NAME_MAX = 79;

struct Chooser {
    std::vector<std::string> files;  // sorted by name
    int top = 0;                     // the file in the first row
    int cursor = 0;                  // the highlighted row
    int last_row = 0;                // the row of the last file shown
    std::string typed;               // the name window's text
};

bool name_before(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return lower_case_key(static_cast<unsigned char>(c)); };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                   [&](char x, char y) { return lower(x) < lower(y); });
    const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                      [&](char x, char y) { return lower(x) < lower(y); });
    return less || (!greater && a < b);
}

// The files, sorted; a name the caller's buffer cannot pass on is left out.
std::vector<std::string> list_playback_files() {
    std::vector<std::string> files = platform::find_files(PLAYBACK_PATTERN);
    std::erase_if(files, [](const std::string& name) { return name.size() > CHOSEN_NAME_MAX; });
    std::sort(files.begin(), files.end(), name_before);
    return files;
}

void draw_windows(ScreenBuffer& work, std::uint8_t list_frame, std::uint8_t name_frame) {
    fill_rect(90, 58, 232, 120, 0, work);
    frame_rect(90, 58, 232, 120, list_frame, work);
    fill_rect(90, 127, 232, 138, 0, work);
    frame_rect(90, 127, 232, 138, name_frame, work);
}

void draw_screen(const Chooser& chooser, ScreenBuffer& work, const ScreenBuffer& menu_background) {
    copy_buffer(work, menu_background);
    draw_windows(work, ACTIVE_FRAME, IDLE_FRAME);
    const int length = static_cast<int>(chooser.typed.size());
    draw_text((INPUT_COLUMN - length / 2) * GLYPH_ADVANCE, 130, chooser.typed, work, TEXT_COLOUR);
    draw_text(67, 151, "Please Choose The Playback File", work, TEXT_COLOUR);
    draw_text(61, 158, "Use Tab to switch between windows", work, TEXT_COLOUR);
    draw_text(109, 165, "Press Esc to Quit", work, TEXT_COLOUR);
}

std::string_view shown_name(const std::string& name) { return std::string_view(name).substr(0, SHOWN_NAME_MAX); }

void draw_list(Chooser& chooser, ScreenBuffer& work) {
    const int count = static_cast<int>(chooser.files.size());
    int row = 0;
    for (; row < CHOOSER_ROWS && chooser.top + row < count; ++row)
        draw_text(91, 60 + 6 * row, shown_name(chooser.files[static_cast<std::size_t>(chooser.top + row)]), work,
                  TEXT_COLOUR);
    chooser.last_row = row - 1;
    chooser.cursor = std::min(chooser.cursor, chooser.last_row);
    const int c = chooser.cursor;
    fill_rect(91, 60 + 6 * c, 231, 65 + 6 * c, HIGHLIGHT_BAR_COLOUR, work);
    draw_text(91, 60 + 6 * c, shown_name(chooser.files[static_cast<std::size_t>(chooser.top + c)]), work, TEXT_COLOUR);
}

void move_in_list(Chooser& chooser, std::uint8_t scan) {
    const int count = static_cast<int>(chooser.files.size());
    switch (scan) {
        case platform::SCAN_DOWN:
            ++chooser.cursor;
            if (chooser.cursor == CHOOSER_ROWS) {
                ++chooser.top;  // the list scrolls by one
                chooser.cursor = CHOOSER_ROWS - 1;
            } else if (chooser.cursor > chooser.last_row) {
                chooser.cursor = chooser.last_row;
            }
            break;
        case platform::SCAN_UP:
            --chooser.cursor;
            if (chooser.cursor == -1) {
                if (chooser.top > 0) --chooser.top;
                chooser.cursor = 0;
            }
            break;
        case platform::SCAN_PGDN:
            if (count - 1 - chooser.top >= CHOOSER_ROWS) chooser.top += CHOOSER_ROWS;
            break;
        case platform::SCAN_PGUP: chooser.top = chooser.top >= CHOOSER_ROWS ? chooser.top - CHOOSER_ROWS : 0; break;
        default: break;
    }
}

enum class NameWindowEnd { CHOSEN, LEFT, BACK_TO_LIST };

// The name window: Enter chooses the text as typed, Esc leaves, Tab goes
// back to the list keeping the text.
NameWindowEnd run_name_window(Chooser& chooser, ScreenBuffer& work, std::string& chosen) {
    fill_rect(90, 127, 232, 138, 0, work);
    frame_rect(90, 127, 232, 138, ACTIVE_FRAME, work);
    frame_rect(90, 58, 232, 120, IDLE_FRAME, work);
    copy_buffer(platform::video_memory(), work);
    std::array<char, 16> edit{};
    const InputEnd end = read_line(edit, CHOOSER_NAME_MAX, chooser.typed, InputMode::CURSOR_TAB, INPUT_COLUMN,
                                   INPUT_ROW, platform::video_memory(), work);
    if (end == InputEnd::ENTER) {
        chosen = edit.data();
        return NameWindowEnd::CHOSEN;
    }
    if (end == InputEnd::TAB) {
        chooser.typed = edit.data();
        return NameWindowEnd::BACK_TO_LIST;
    }
    return NameWindowEnd::LEFT;
}

// The chosen name, or an empty one when the player leaves.
std::string choose(Chooser& chooser, ScreenBuffer& work, const ScreenBuffer& menu_background) {
    for (;;) {
        draw_screen(chooser, work, menu_background);
        if (chooser.files.empty()) {
            draw_text(107, 60, "No Qfr Files Found", work, NONE_FOUND_COLOUR);
            copy_buffer(platform::video_memory(), work);
            platform::read_whole_key();
            return {};
        }
        draw_list(chooser, work);
        copy_buffer(platform::video_memory(), work);
        const platform::Key key = platform::read_whole_key_lower_cased();
        if (key.extended) {
            move_in_list(chooser, key.code);
            continue;
        }
        switch (key.code) {
            case KEY_ENTER:
            case KEY_LINE_FEED: return chooser.files[static_cast<std::size_t>(chooser.top + chooser.cursor)];
            case KEY_TAB: {
                std::string chosen;
                const NameWindowEnd end = run_name_window(chooser, work, chosen);
                if (end == NameWindowEnd::CHOSEN) return chosen;
                if (end == NameWindowEnd::LEFT) return {};
                break;
            }
            case KEY_QUIT:
            case KEY_ESC: return {};
            default: break;
        }
    }
}

}  // namespace

std::optional<std::string> run_playback_chooser(const ScreenBuffer& menu_background) {
    const OwnedScreenBuffer work = take_screen_buffer();
    platform::discard_waiting_keys();
    Chooser chooser;
    chooser.files = list_playback_files();
    std::string chosen = choose(chooser, *work, menu_background);
    // An empty name typed is leaving too.
    if (chosen.empty()) return std::nullopt;
    return chosen;
}
